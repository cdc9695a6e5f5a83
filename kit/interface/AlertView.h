#ifndef _ALERT_VIEW_H
#define _ALERT_VIEW_H

// The panel of an alert: the darker stripe down its left side and the icon of the alert's type.

#include <View.h>

namespace BPrivate {

class AlertView : public BView {
public:
	AlertView(BRect frame, int32 type);

	virtual void Draw(BRect updateRect);

	// Width of the stripe, 0 for an alert without an icon.
	static float StripeWidth(int32 type);
	static float TextLeft(int32 type);

private:
	void _DrawIcon(BRect rect);

	int32 fType;
};

} // namespace BPrivate

#endif // _ALERT_VIEW_H
