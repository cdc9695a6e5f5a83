// A plain main for builds without libFuzzer: runs the target once on each file named on the
// command line (or each file in a named folder), so the committed seeds replay as a test.

#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int
replay(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		fprintf(stderr, "replay: cannot read %s\n", path.c_str());
		return 1;
	}
	std::vector<uint8_t> bytes(
		(std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
	return 0;
}

} // namespace

int
main(int argc, char** argv)
{
	if (LLVMFuzzerInitialize != NULL)
		LLVMFuzzerInitialize(&argc, &argv);
	int failures = 0;
	int count = 0;
	for (int i = 1; i < argc; i++) {
		struct stat info;
		if (stat(argv[i], &info) == 0 && S_ISDIR(info.st_mode)) {
			DIR* directory = opendir(argv[i]);
			while (dirent* entry = directory != NULL ? readdir(directory) : NULL) {
				if (entry->d_name[0] == '.')
					continue;
				failures += replay(std::string(argv[i]) + "/" + entry->d_name);
				count++;
			}
			if (directory != NULL)
				closedir(directory);
		} else {
			failures += replay(argv[i]);
			count++;
		}
	}
	fprintf(stderr, "replay: %d inputs\n", count);
	return failures == 0 && count > 0 ? 0 : 1;
}
