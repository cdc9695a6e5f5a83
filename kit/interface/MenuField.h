#ifndef _MENU_FIELD_H
#define _MENU_FIELD_H

// A label and, right of the divider, a box showing the menu's marked item (or the menu's name
// when nothing is marked or the menu does not take its label from the marked item). A click on
// the box, or Space, Enter or Down while the field has the focus, opens the menu below it. The
// field owns its menu.

#include <View.h>
#include <memory>
#include <string>

class BMenu;

namespace BPrivate {
class MenuTracker;
}

class BMenuField : public BView {
public:
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	// fixedSize: the box keeps to the frame; otherwise too it does here.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BMenuField();

	virtual void SetLabel(const char* label);
	const char* Label() const;
	BMenu* Menu() const;
	// Where the box begins, in the field's coordinates.
	virtual void SetDivider(float divider);
	float Divider() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void MessageReceived(BMessage* message);
	virtual void WindowActivated(bool active);
	virtual void GetPreferredSize(float* width, float* height);

	// The text the box shows now.
	const char* _BoxLabel() const;

private:
	BRect _BoxFrame() const;
	void _Open(bool highlightFirst, bool pressed, BPoint screenWhere);

	std::string fLabel;
	BMenu* fMenu;
	float fDivider;
	bool fEnabled;
	bool fOpen;
	std::weak_ptr<BPrivate::MenuTracker> fSession;
};

#endif // _MENU_FIELD_H
