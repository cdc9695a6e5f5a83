#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

// Limits and open modes of the storage kit. The open mode values are the ones stored programs
// pass as plain numbers (0x201 is "create, write only"), so they are fixed here, not taken from
// the host's <fcntl.h>.

#include <SupportDefs.h>

#define B_DEV_NAME_LENGTH 128
#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH - 1)
#define B_MIME_TYPE_LENGTH (B_ATTR_NAME_LENGTH - 15)

enum {
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,
	B_ACCESS_MODE_MASK = 0x0003,

	B_CREATE_FILE = 0x0200,
	B_FAIL_IF_EXISTS = 0x0400,
	B_ERASE_FILE = 0x0800,
	B_OPEN_AT_END = 0x1000
};

#endif // _STORAGE_DEFS_H
