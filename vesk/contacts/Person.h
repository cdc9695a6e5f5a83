#ifndef PERSON_H
#define PERSON_H

// One contact as the contact list keeps it in memory. The fields are fixed in size; a longer text
// from a contact file is cut at a character boundary (the file keeps it whole).

#include <SupportDefs.h>

struct Person {
	char name[50];
	char nickname[50];
	uint32 uin;
	char email[65];
	bool shownick;
	bool authorised;
	bool onlinealert;
};

#endif // PERSON_H
