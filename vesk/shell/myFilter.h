#ifndef MY_FILTER_H
#define MY_FILTER_H

// The key filter in front of a password field's text view: it keeps the typed text in the field
// (a PassControl, the text view's parent) and lets only asterisks through to the view.

#include <MessageFilter.h>

class myFilter : public BMessageFilter {
public:
	myFilter();

	virtual filter_result Filter(BMessage* message, BHandler** target);
};

#endif // MY_FILTER_H
