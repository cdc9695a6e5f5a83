#ifndef FUZZ_FILES_H
#define FUZZ_FILES_H

// For the targets whose input is a file with typed attributes, as another program or a damaged
// disk may leave it: the settings root in a scratch folder of the process's own, and one file
// made afresh per input. The input is cut at every 0xFE byte; the pieces are the raw values of
// the named attributes in turn (type code and data as the disk holds them, so types and lengths
// are the fuzzer's to get wrong), and a piece after the last name is the file's contents.

#include "FuzzQuiet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fuzz_files {

// The readers trace what they read; keep the fuzzer's own output readable (and fast).
inline void
quiet()
{
	fuzz_quiet::quiet();
}

// Whether the folder keeps user extended attributes (tmpfs does since Linux 6.6).
inline bool
takes_attributes(const std::string& folder)
{
	std::string probe = folder + "/probe";
	{
		std::ofstream file(probe);
	}
	bool takes = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
	unlink(probe.c_str());
	return takes;
}

// "/boot/home/config/settings" of the kit, mapped into the scratch folder: in memory where a
// tmpfs keeps the attributes, as a disk's file system would spend most of each input on its
// journal and its discards.
inline const std::string&
settings_root()
{
	static const std::string root = [] {
		std::string base = "/tmp";
		for (const char* parent : { "/dev/shm", "/tmp" }) {
			std::string pattern = std::string(parent) + "/vesk-fuzz-XXXXXX";
			if (mkdtemp(pattern.data()) == nullptr)
				continue;
			if (takes_attributes(pattern)) {
				base = pattern;
				break;
			}
			std::filesystem::remove_all(pattern);
		}
		// Gone with the process (a crash leaves it, beside its reproducer).
		static std::string made = base;
		if (base != "/tmp")
			std::atexit([] { std::filesystem::remove_all(made); });
		setenv("HOME", base.c_str(), 1);
		setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
		std::filesystem::create_directories(base + "/config");
		return base + "/config";
	}();
	return root;
}

inline std::vector<std::string>
pieces(const uint8_t* data, size_t size)
{
	std::vector<std::string> out(1);
	for (size_t at = 0; at < size; at++) {
		if (data[at] == 0xFE)
			out.emplace_back();
		else
			out.back().push_back(char(data[at]));
	}
	return out;
}

// Makes the file at path anew from the input; false when the scratch folder cannot take it.
inline bool
write_file(const std::string& path, const std::vector<const char*>& names, const uint8_t* data,
	size_t size)
{
	std::error_code error;
	std::filesystem::remove_all(std::filesystem::path(path).parent_path(), error);
	std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
	std::vector<std::string> parts = pieces(data, size);
	{
		std::ofstream file(path, std::ios::binary | std::ios::trunc);
		if (!file)
			return false;
		if (parts.size() > names.size())
			file << parts[names.size()];
	}
	for (size_t index = 0; index < names.size() && index < parts.size(); index++) {
		std::string name = std::string("user.") + names[index];
		setxattr(path.c_str(), name.c_str(), parts[index].data(), parts[index].size(), 0);
	}
	return true;
}

} // namespace fuzz_files

#endif // FUZZ_FILES_H
