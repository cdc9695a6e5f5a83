#ifndef _ROSTER_PRIVATE_H
#define _ROSTER_PRIVATE_H

// Lets a kit looper answer to an application signature, as the desktop's tray host does for
// "application/x-vnd.Be-TSKB", so BMessenger(signature) reaches it.

#include <SupportDefs.h>

class BLooper;

namespace BPrivate {

// B_ALREADY_RUNNING when the signature is taken.
status_t register_signature(const char* signature, BLooper* looper);
void unregister_signature(BLooper* looper);

// The program that opens URLs; "xdg-open" unless a test points it elsewhere.
void set_url_opener(const char* program);

} // namespace BPrivate

#endif // _ROSTER_PRIVATE_H
