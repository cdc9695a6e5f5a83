#ifndef _DATA_IO_H
#define _DATA_IO_H

// Byte streams: BDataIO reads and writes in sequence, BPositionIO adds a position and random
// access. Files (BFile) are position streams.

#include <SupportDefs.h>
#include <cstdio>

class BDataIO {
public:
	virtual ~BDataIO() { }

	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO {
public:
	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

	// `seekMode` is SEEK_SET, SEEK_CUR or SEEK_END; the result is the new position or an error.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;

	virtual status_t SetSize(off_t size) = 0;
	virtual status_t GetSize(off_t* size) const = 0;
};

#endif // _DATA_IO_H
