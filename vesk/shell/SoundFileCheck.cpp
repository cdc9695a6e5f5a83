/*
 * Judges a sound file by its first bytes and words the outcome for an alert.
 */
#include "SoundFileCheck.h"

#include <Entry.h>
#include <File.h>
#include <MediaDefs.h>
#include <cstring>

status_t
check_sound_file(const char* path)
{
	// True follows a symbolic link, so the checks below apply to its target.
	BEntry entry(path, true);
	if (entry.InitCheck() != B_OK || !entry.Exists() || entry.IsDirectory())
		return B_ENTRY_NOT_FOUND;
	BFile file(&entry, B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return B_PERMISSION_DENIED;
	char header[12] = {};
	ssize_t count = file.Read(header, sizeof(header));
	if (count < 0)
		return B_PERMISSION_DENIED;
	// Bytes 4 to 7 hold the RIFF size and are not compared. Other RIFF files, such as AVI, fail on
	// "WAVE"; an empty file reads 0 bytes and fails both tests.
	bool wave = count >= 12 && std::memcmp(header, "RIFF", 4) == 0
		&& std::memcmp(header + 8, "WAVE", 4) == 0;
	bool ogg = count >= 4 && std::memcmp(header, "OggS", 4) == 0;
	if (!wave && !ogg)
		return B_MEDIA_BAD_FORMAT;
	return B_OK;
}

const char*
sound_file_problem(status_t status)
{
	switch (status) {
		case B_ENTRY_NOT_FOUND:
			return "does not exist";
		case B_PERMISSION_DENIED:
			return "cannot be read";
		case B_MEDIA_BAD_FORMAT:
			return "is not a sound file Vesk can play (WAV or Ogg)";
		default:
			return "cannot be played";
	}
}
