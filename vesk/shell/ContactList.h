#ifndef CONTACT_LIST_H
#define CONTACT_LIST_H

// The contact list the application builds and the main window shows. PLACEHOLDER: the interim
// list until VeskList is in the tree; then this names VeskList.

#include "InterimContactList.h"

typedef InterimContactList ContactList;

#endif // CONTACT_LIST_H
