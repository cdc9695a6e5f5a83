#ifndef _STATABLE_H
#define _STATABLE_H

// What nodes and entries tell about themselves through the host's struct stat. The status-change
// time is st_ctime; there is no creation time on every host file system.

#include <SupportDefs.h>
#include <ctime>
#include <sys/stat.h>

class BStatable {
public:
	virtual ~BStatable();

	virtual status_t GetStat(struct stat* info) const = 0;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	status_t GetModificationTime(time_t* time) const;
	status_t GetPermissions(mode_t* permissions) const;
	virtual status_t SetPermissions(mode_t permissions) = 0;
};

#endif // _STATABLE_H
