#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

// The platform's well-known directories, and how their paths land on this host:
// "/boot/home/config/settings" is $XDG_CONFIG_HOME (else $HOME/.config), "/boot/home" is $HOME.
// Every storage class runs its paths through map_platform_path, so client code may name the
// platform's paths literally.

#include <StorageDefs.h>
#include <string>

class BPath;

enum directory_which { B_USER_DIRECTORY = 3000, B_USER_SETTINGS_DIRECTORY = 3006 };

status_t find_directory(directory_which which, BPath* path, bool createIt = false);

// The host path for a path of the platform; paths outside the mapped trees come back unchanged.
std::string map_platform_path(const char* path);

#endif // _FIND_DIRECTORY_H
