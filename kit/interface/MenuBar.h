#ifndef _MENU_BAR_H
#define _MENU_BAR_H

// A row of menu titles along the top of a window. A click on a title opens its menu below it;
// with a menu open, sliding along the bar (or Left and Right) opens the neighbours'. Resizing to
// fit, the bar takes the height its font needs and the width of its window.

#include <Menu.h>

class BMenuBar : public BMenu {
public:
	BMenuBar(BRect frame, const char* name,
		uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	virtual ~BMenuBar();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MessageReceived(BMessage* message);
	virtual void FrameResized(float newWidth, float newHeight);

	// Kit use: the window found no shortcut of its own for a Command key; an enabled item of the
	// bar's menus with that shortcut is invoked. key is lower case.
	bool _InvokeShortcut(uint32 key, uint32 modifiers);

private:
	void _Open(int32 index, bool highlightFirst, bool pressed, BPoint screenWhere);
	static BMenuItem* _FindShortcut(BMenu* menu, uint32 key, uint32 modifiers);
	void _Invoke(BMenuItem* item);

	std::weak_ptr<BPrivate::MenuTracker> fSession;
};

#endif // _MENU_BAR_H
