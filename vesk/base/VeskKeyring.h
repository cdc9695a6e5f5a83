#ifndef VESK_KEYRING_H
#define VESK_KEYRING_H

// The user's password in the desktop's keyring (a Secret Service on the session bus, through
// libsecret), filed under the UIN. Only a service already running is used: none is started, so
// a desktop without one costs a look at the bus and the settings keep the password instead.

#include <SupportDefs.h>
#include <cstddef>

namespace VeskKeyring {

// Whether a Secret Service answers on the session bus now.
bool Available();
// B_OK once the keyring holds the password for the UIN.
status_t Store(uint32 uin, const char* password);
// Copies at most size - 1 bytes and a NUL; B_ENTRY_NOT_FOUND when the keyring has none.
status_t Lookup(uint32 uin, char* password, size_t size);
status_t Remove(uint32 uin);

} // namespace VeskKeyring

#endif // VESK_KEYRING_H
