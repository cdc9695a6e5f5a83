#ifndef PASS_EDIT_FILTER_H
#define PASS_EDIT_FILTER_H

// The editing commands' filter in front of a password field's text view (its parent a
// PassControl): a paste is typed into the field's real text and shows as asterisks; copy and cut
// are refused, so neither the password nor its mask reaches the clipboard, and so are undo and
// redo, which would change the asterisks without the real text.

#include <MessageFilter.h>

class PassEditFilter : public BMessageFilter {
public:
	PassEditFilter();

	virtual filter_result Filter(BMessage* message, BHandler** target);
};

#endif // PASS_EDIT_FILTER_H
