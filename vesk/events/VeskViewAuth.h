#ifndef VESK_VIEW_AUTH_H
#define VESK_VIEW_AUTH_H

// A received authorisation request in the incoming events window: who asks and why (read-only),
// and "Authorize" or "Deny" with a reason the user types. A request is answered once: the
// buttons are disabled after the first answer.

#include "VeskViewBase.h"

class BTextControl;
class BTextView;

class VeskViewAuth : public VeskViewBase {
public:
	VeskViewAuth(VeskEvent* event);
	virtual ~VeskViewAuth();

	virtual void AttachedToWindow();

	// Disables both answers.
	void Answered();
	bool IsAnswered() const;

private:
	uint32 fUIN;
	BTextControl* fNick;
	BButton* fAuthorize;
	BButton* fDeny;
};

#endif // VESK_VIEW_AUTH_H
