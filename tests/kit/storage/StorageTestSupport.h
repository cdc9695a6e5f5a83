#ifndef STORAGE_TEST_SUPPORT_H
#define STORAGE_TEST_SUPPORT_H

// A fresh directory per test on a file system that keeps user extended attributes, and a guard
// that restores the environment variables the path mapping reads.

#include "TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

class StorageTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		ASSERT_FALSE(fTemp.Path().empty());
		fRoot = fTemp.Path();
		if (!keeps_user_attributes(fRoot))
			GTEST_SKIP() << fRoot << " keeps no user extended attributes";
	}

	std::string
	PathOf(const std::string& leaf) const
	{
		return fRoot + "/" + leaf;
	}

	TempFolder fTemp { "vesk-storage" };
	std::string fRoot;
};

class ScopedEnvironment {
public:
	explicit ScopedEnvironment(const char* name) :
		fName(name)
	{
		if (const char* value = getenv(name))
			fSaved = value;
	}

	~ScopedEnvironment()
	{
		if (fSaved)
			setenv(fName.c_str(), fSaved->c_str(), 1);
		else
			unsetenv(fName.c_str());
	}

	void
	Set(const char* value)
	{
		setenv(fName.c_str(), value, 1);
	}

	void
	Clear()
	{
		unsetenv(fName.c_str());
	}

private:
	std::string fName;
	std::optional<std::string> fSaved;
};

// The raw bytes of a host extended attribute, or nullopt when it is missing.
inline std::optional<std::string>
raw_xattr(const std::string& path, const std::string& name)
{
	char buffer[65536];
	ssize_t size = getxattr(path.c_str(), name.c_str(), buffer, sizeof(buffer));
	if (size < 0)
		return std::nullopt;
	return std::string(buffer, size_t(size));
}

#endif // STORAGE_TEST_SUPPORT_H
