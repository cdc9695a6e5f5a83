#ifndef _ARCHIVABLE_H
#define _ARCHIVABLE_H

// Objects that can be stored into a message and rebuilt from it. A class that can be rebuilt
// registers its static Instantiate under its name (BPrivate::register_instantiation_func), because
// here there are no add-on images to search for the function by symbol.

#include <SupportDefs.h>

class BMessage;
class BArchivable;

typedef BArchivable* (*instantiation_func)(BMessage* archive);

class BArchivable {
public:
	BArchivable();
	BArchivable(BMessage* from);
	virtual ~BArchivable();

	// Adds the "class" string: the name of the object's most derived class.
	virtual status_t Archive(BMessage* into, bool deep = true) const;
	static BArchivable* Instantiate(BMessage* from);
};

// True when the archive names className among its "class" values.
bool validate_instantiation(BMessage* from, const char* className);
instantiation_func find_instantiation_func(const char* className);
instantiation_func find_instantiation_func(BMessage* archive);
// Rebuilds the object whose class is the archive's first "class" value; NULL when unknown.
BArchivable* instantiate_object(BMessage* from);

namespace BPrivate {
void register_instantiation_func(const char* className, instantiation_func func);
}

#endif // _ARCHIVABLE_H
