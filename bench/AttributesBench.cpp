// Attribute reads and writes per second on a real file, for a 4-byte value (a UIN, a colour) and
// a 1 KB one (an event's text), and what a settings read costs with its open and close.

#include <File.h>
#include <Node.h>
#include <TempSettingsRoot.h>
#include <TypeConstants.h>
#include <VeskPreferences.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class AttributeFile {
public:
	AttributeFile()
	{
		char pattern[] = "/tmp/vesk-bench-XXXXXX";
		int fd = mkstemp(pattern);
		if (fd >= 0)
			close(fd);
		fPath = pattern;
		fFile.SetTo(fPath.c_str(), B_READ_WRITE);
	}

	~AttributeFile() { unlink(fPath.c_str()); }

	BFile&
	File()
	{
		return fFile;
	}

	const std::string&
	Path() const
	{
		return fPath;
	}

private:
	std::string fPath;
	BFile fFile;
};

void
BM_WriteAttr(benchmark::State& state)
{
	AttributeFile file;
	std::vector<char> value(size_t(state.range(0)), 'v');
	for (auto _ : state) {
		ssize_t written =
			file.File().WriteAttr("VESK:value", B_RAW_TYPE, 0, value.data(), value.size());
		if (written != ssize_t(value.size())) {
			state.SkipWithError("WriteAttr failed");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations());
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void
BM_ReadAttr(benchmark::State& state)
{
	AttributeFile file;
	std::vector<char> value(size_t(state.range(0)), 'v');
	file.File().WriteAttr("VESK:value", B_RAW_TYPE, 0, value.data(), value.size());
	for (auto _ : state) {
		ssize_t read =
			file.File().ReadAttr("VESK:value", B_RAW_TYPE, 0, value.data(), value.size());
		if (read != ssize_t(value.size())) {
			state.SkipWithError("ReadAttr failed");
			break;
		}
		benchmark::DoNotOptimize(value.data());
	}
	state.SetItemsProcessed(state.iterations());
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

// What one settings read costs: open the file, read one small attribute, close.
void
BM_OpenReadClose(benchmark::State& state)
{
	AttributeFile file;
	const int32 value = 1;
	file.File().WriteAttr("autologin", B_INT32_TYPE, 0, &value, sizeof(value));
	for (auto _ : state) {
		BNode node(file.Path().c_str());
		int32 back = 0;
		if (node.ReadAttr("autologin", B_INT32_TYPE, 0, &back, sizeof(back)) != 4) {
			state.SkipWithError("ReadAttr failed");
			break;
		}
		benchmark::DoNotOptimize(back);
	}
	state.SetItemsProcessed(state.iterations());
}

// One settings read as the windows do it: open an accessor, read a bool, close (with its sync).
void
BM_PreferencesLoadBool(benchmark::State& state)
{
	TempSettingsRoot root;
	if (!root.HasAttributes()) {
		state.SkipWithError("no temporary settings root that keeps attributes");
		return;
	}
	strcpy(Vesk_uin_dir, kVeskSettingsRoot);
	{
		VeskPreferences create(B_READ_WRITE);
		if (create.InitCheck() != B_OK)
			state.SkipWithError("settings file not made");
	}
	for (auto _ : state) {
		VeskPreferences preferences(B_READ_ONLY);
		benchmark::DoNotOptimize(preferences.LoadBool("autologin"));
	}
	state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_WriteAttr)->Arg(4)->Arg(1024);
BENCHMARK(BM_ReadAttr)->Arg(4)->Arg(1024);
BENCHMARK(BM_OpenReadClose);
BENCHMARK(BM_PreferencesLoadBool);

BENCHMARK_MAIN();
