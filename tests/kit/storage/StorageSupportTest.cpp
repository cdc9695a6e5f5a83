/*
 * Runs status_for_errno over a table of host error numbers and checks the platform status each one
 * gives.
 */
#include <StorageSupport.h>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

TEST(StatusForErrno, MapsHostErrorsToPlatformStatus)
{
	// Several errors may share a status, as EACCES and EPERM do. EHOSTDOWN shows an error with no
	// closer match ending as B_ERROR.
	struct Case {
		int error;
		status_t status;
	} cases[] = {
		{ 0, B_OK },
		{ ENOENT, B_ENTRY_NOT_FOUND },
		{ ENODATA, B_ENTRY_NOT_FOUND },
		{ EEXIST, B_FILE_EXISTS },
		{ EACCES, B_PERMISSION_DENIED },
		{ EPERM, B_PERMISSION_DENIED },
		{ ENOSPC, B_DEVICE_FULL },
		{ ENOTDIR, B_NOT_A_DIRECTORY },
		{ EISDIR, B_IS_A_DIRECTORY },
		{ ENAMETOOLONG, B_NAME_TOO_LONG },
		{ ENOTEMPTY, B_DIRECTORY_NOT_EMPTY },
		{ ENOTSUP, B_NOT_SUPPORTED },
		{ EOPNOTSUPP, B_NOT_SUPPORTED },
		{ EROFS, B_READ_ONLY_DEVICE },
		{ EINVAL, B_BAD_VALUE },
		{ EIO, B_IO_ERROR },
		{ EHOSTDOWN, B_ERROR },
	};

	for (const Case& item : cases)
		EXPECT_EQ(status_for_errno(item.error), item.status) << "errno " << item.error;
}

} // namespace
