/*
 * Draws a label with a pop-up box beside it, and opens the menu it owns from that box by mouse or
 * key. _Open starts a tracker session and sets fOpen, which darkens the box until kMsgMenuEnded
 * comes back; the menu is then detached from its window and the choice delivered. IsEnabled joins
 * the field's state with the menu's, and both drawing and opening go by it. _BoxFrame serves
 * drawing and hit testing alike, so the two agree.
 */
#include "MenuField.h"

#include "MenuTracker.h"
#include "MenuWindow.h"

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>
#include <cmath>

using BPrivate::MenuTracker;

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	uint32 resizingMode, uint32 flags) :
	BMenuField(frame, name, label, menu, true, resizingMode, flags)
{
}

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool,
	uint32 resizingMode, uint32 flags) :
	BView(frame, name, resizingMode, flags),
	fLabel(label != nullptr ? label : ""),
	fMenu(menu),
	fDivider(0),
	fEnabled(true),
	fOpen(false)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// A label 41.3 wide puts the divider at 42 + 6 = 48 and the box at 49; without a label the box
	// starts at 1.
	if (!fLabel.empty())
		fDivider = std::ceil(StringWidth(fLabel.c_str())) + 6;
	if (fMenu != nullptr)
		fMenu->_SetOwnerView(this);
}

BMenuField::~BMenuField()
{
	// The order matters: the session is dismissed first, then the menu leaves the window that
	// showed it, and only then is it deleted.
	if (std::shared_ptr<MenuTracker> session = fSession.lock())
		session->Dismiss();
	BPrivate::MenuWindow::DetachFromOldWindow(fMenu);
	delete fMenu;
}

void
BMenuField::SetLabel(const char* label)
{
	// The divider stays put, so a longer label needs a SetDivider from the caller to keep clear of
	// the box.
	fLabel = label != nullptr ? label : "";
	Invalidate();
}

const char*
BMenuField::Label() const
{
	return fLabel.c_str();
}

BMenu*
BMenuField::Menu() const
{
	return fMenu;
}

void
BMenuField::SetDivider(float divider)
{
	fDivider = std::floor(divider);
	Invalidate();
}

float
BMenuField::Divider() const
{
	return fDivider;
}

void
BMenuField::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	// A disabled field opens for no key, so it gives up the focus.
	if (!enabled && IsFocus())
		MakeFocus(false);
	Invalidate();
}

bool
BMenuField::IsEnabled() const
{
	return fEnabled && (fMenu == nullptr || fMenu->IsEnabled());
}

const char*
BMenuField::_BoxLabel() const
{
	if (fMenu == nullptr)
		return "";
	// While nothing is marked, the box falls back to the menu's name.
	if (fMenu->IsLabelFromMarked()) {
		if (BMenuItem* marked = fMenu->FindMarked())
			return marked->Label();
	}
	return fMenu->Name() != nullptr ? fMenu->Name() : "";
}

BRect
BMenuField::_BoxFrame() const
{
	BRect bounds = Bounds();
	font_height metrics;
	GetFontHeight(&metrics);
	// A text height of 15 gives a box from 1 to 22, or less when the view is lower. A divider past
	// the right edge leaves a box of no width at that edge rather than an inverted one.
	float height = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 6;
	BRect box(fDivider + 1, 1, bounds.right - 1, std::min(bounds.bottom - 1, height + 1));
	if (box.left > box.right)
		box.left = box.right;
	return box;
}

void
BMenuField::Draw(BRect)
{
	rgb_color background = ViewColor();
	bool enabled = IsEnabled();
	rgb_color text =
		enabled ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(background, B_DISABLED_LABEL_TINT);
	BRect box = _BoxFrame();
	font_height metrics;
	GetFontHeight(&metrics);
	// Centres ascent and descent in the box: top 1, height 21, ascent 11 and descent 3 give 1 +
	// (22 + 11 - 3) / 2 = 16.
	float baseline =
		std::floor(box.top + (box.Height() + 1 + metrics.ascent - metrics.descent) / 2);

	if (!fLabel.empty()) {
		SetHighColor(text);
		SetLowColor(background);
		DrawString(fLabel.c_str(), BPoint(2, baseline));
	}

	// The classic pop-up box: raised, with a shadow on the right and below.
	rgb_color face = fOpen ? tint_color(background, B_DARKEN_1_TINT) : background;
	SetHighColor(face);
	FillRect(box);
	SetHighColor(tint_color(background, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeRect(box);
	SetHighColor(tint_color(background, B_LIGHTEN_MAX_TINT));
	StrokeLine(BPoint(box.left + 1, box.bottom - 1), BPoint(box.left + 1, box.top + 1));
	StrokeLine(BPoint(box.right - 1, box.top + 1));
	SetHighColor(tint_color(background, B_DARKEN_2_TINT));
	StrokeLine(BPoint(box.right - 1, box.top + 2), BPoint(box.right - 1, box.bottom - 1));
	StrokeLine(BPoint(box.left + 2, box.bottom - 1));

	// The marked item's label, cut to fit before the arrow.
	float arrowRoom = 16;
	BRect labelArea(box.left + 6, box.top + 1, box.right - arrowRoom, box.bottom - 1);
	SetHighColor(text);
	SetLowColor(face);
	std::string label = _BoxLabel();
	while (!label.empty() && StringWidth(label.c_str()) > labelArea.Width()) {
		// Drop whole UTF-8 characters.
		size_t cut = label.size() - 1;
		// Bytes of the form 10xxxxxx continue a character. With the bytes 61 c3 a9, cut steps back
		// from a9 to c3, and both are erased together.
		while (cut > 0 && (static_cast<uint8>(label[cut]) & 0xc0) == 0x80)
			cut--;
		label.erase(cut);
	}
	DrawString(label.c_str(), BPoint(labelArea.left, baseline));

	float middle = std::floor((box.top + box.bottom) / 2);
	float right = box.right - 6;
	FillTriangle(BPoint(right - 7, middle - 2), BPoint(right - 1, middle - 2),
		BPoint(right - 4, middle + 1));

	// The underline shows only in the active window, which is why WindowActivated redraws a
	// focused field.
	if (IsFocus() && enabled && Window() != nullptr && Window()->IsActive()) {
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
		float width = StringWidth(label.c_str());
		StrokeLine(
			BPoint(labelArea.left, baseline + 2), BPoint(labelArea.left + width, baseline + 2));
	}
}

void
BMenuField::MouseDown(BPoint where)
{
	if (!IsEnabled() || fMenu == nullptr || !_BoxFrame().Contains(where))
		return;
	BPoint pointer;
	uint32 buttons = 0;
	GetMouse(&pointer, &buttons, false);
	_Open(false, buttons != 0, ConvertToScreen(where));
}

void
BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && IsEnabled() && fMenu != nullptr
		&& (bytes[0] == B_SPACE || bytes[0] == B_ENTER || bytes[0] == B_DOWN_ARROW)) {
		// No button is down, so no release is awaited, and the first item is to be highlighted for
		// the arrow keys to go on from.
		_Open(true, false, BPoint());
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void
BMenuField::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	BView::MakeFocus(focus);
	Invalidate();
}

void
BMenuField::MessageReceived(BMessage* message)
{
	if (message->what == BPrivate::kMsgMenuEnded) {
		fOpen = false;
		BPrivate::MenuWindow::DetachFromOldWindow(fMenu);
		if (BMenuItem* chosen = static_cast<BMenuItem*>(message->GetPointer("chosen")))
			MenuTracker::Deliver(chosen, message->GetBool("deliver", true), BMessenger(Window()));
		Invalidate();
		return;
	}
	BView::MessageReceived(message);
}

void
BMenuField::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	if (IsFocus())
		Invalidate();
}

void
BMenuField::GetPreferredSize(float* width, float* height)
{
	float widest = 0;
	// Every item is measured, not just the marked one, so the field stays wide enough when the
	// mark moves.
	if (fMenu != nullptr) {
		for (int32 i = 0; i < fMenu->CountItems(); i++)
			widest = std::max(widest, StringWidth(fMenu->ItemAt(i)->Label()));
	}
	font_height metrics;
	GetFontHeight(&metrics);
	if (width != nullptr)
		*width = fDivider + std::ceil(widest) + 30;
	// A text height of 15 gives 23, just enough for _BoxFrame to put the bottom of the box at 22
	// uncut.
	if (height != nullptr)
		*height = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 8;
}

void
BMenuField::_Open(bool highlightFirst, bool pressed, BPoint screenWhere)
{
	MenuTracker::Options options;
	options.owner = BMessenger(this);
	options.defaultTarget = BMessenger(Window());
	options.parent = Window();
	options.awaitRelease = pressed;
	options.pressedAt = screenWhere;
	// Releasing on the box itself leaves the menu open.
	BRect box = ConvertToScreen(_BoxFrame());
	options.clickToOpen = box;
	// Set before the session starts, so the box is drawn pressed while the menu is open.
	fOpen = true;
	Invalidate();
	fSession = MenuTracker::Open(fMenu, BPoint(box.left, box.bottom + 1), options, highlightFirst);
}
