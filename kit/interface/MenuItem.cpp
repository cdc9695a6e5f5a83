/*
 * Keeps the state of one menu entry, sends its message and paints it into the view of the menu
 * that holds it. Setters store the value and then tell that menu, if there is one, so an item can
 * be set up before it is added. Whether an item is enabled is worked out on request from the item,
 * its submenu and its menu. Text, check mark and shortcut share the baseline that
 * ContentLocation() computes.
 */
#include "MenuItem.h"

#include <Menu.h>
#include <MenuBar.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <SeparatorItem.h>
#include <Window.h>
#include <cmath>

namespace {

const float kMarkWidth = 18;
const float kArrowWidth = 18;

rgb_color
menu_background()
{
	return ui_color(B_MENU_BACKGROUND_COLOR);
}

} // namespace

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers) :
	BInvoker(message, NULL),
	fLabel(label != NULL ? label : ""),
	fSubmenu(NULL),
	fSuper(NULL),
	fShortcut(shortcut),
	fModifiers(shortcut != 0 ? (modifiers | B_COMMAND_KEY) : 0),
	fMarked(false),
	fEnabled(true),
	fSelected(false)
{
}

BMenuItem::BMenuItem(BMenu* menu, BMessage* message) :
	BInvoker(message, NULL),
	fLabel(menu != NULL && menu->Name() != NULL ? menu->Name() : ""),
	fSubmenu(menu),
	fSuper(NULL),
	fShortcut(0),
	fModifiers(0),
	fMarked(false),
	fEnabled(true),
	fSelected(false)
{
	// The back link lets a walk up from the submenu reach this item and its menu.
	if (fSubmenu != NULL)
		fSubmenu->fSuperitem = this;
}

BMenuItem::~BMenuItem()
{
	// The menu must drop its pointer before the item goes away. The submenu is owned and goes with
	// it.
	if (fSuper != NULL)
		fSuper->RemoveItem(this);
	delete fSubmenu;
}

void
BMenuItem::SetLabel(const char* label)
{
	fLabel = label != NULL ? label : "";
	if (fSuper != NULL)
		fSuper->_ItemChanged(this);
}

const char*
BMenuItem::Label() const
{
	return fLabel.c_str();
}

void
BMenuItem::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	if (fSuper != NULL)
		fSuper->_ItemChanged(this);
}

bool
BMenuItem::IsEnabled() const
{
	if (!fEnabled)
		return false;
	if (fSubmenu != NULL && !fSubmenu->IsEnabled())
		return false;
	return fSuper == NULL || fSuper->IsEnabled();
}

void
BMenuItem::SetMarked(bool marked)
{
	if (fMarked == marked)
		return;
	fMarked = marked;
	if (fSuper != NULL)
		fSuper->_MarkChanged(this);
}

bool
BMenuItem::IsMarked() const
{
	return fMarked;
}

void
BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	// As in the constructor, a shortcut always carries Command, and clearing it with 0 clears the
	// modifiers too; the shortcut search and the label rely on this.
	fModifiers = shortcut != 0 ? (modifiers | B_COMMAND_KEY) : 0;
	if (fSuper != NULL)
		fSuper->_ItemChanged(this);
}

char
BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != NULL)
		*modifiers = fModifiers;
	return fShortcut;
}

BMenu*
BMenuItem::Submenu() const
{
	return fSubmenu;
}

BMenu*
BMenuItem::Menu() const
{
	return fSuper;
}

BRect
BMenuItem::Frame() const
{
	return fBounds;
}

status_t
BMenuItem::Invoke(BMessage* message)
{
	// A message passed in replaces the item's own for this call; with neither there is nothing to
	// send, which is reported even for a disabled item.
	if (message == NULL)
		message = Message();
	if (message == NULL)
		return B_BAD_VALUE;
	if (!IsEnabled())
		return B_NOT_ALLOWED;
	// "source" is the item itself, which a handler reads back as a BMenuItem.
	BMessage clone(*message);
	// The fields go into a copy, since adding them to the stored message would pile up another set
	// with each invocation.
	clone.AddInt64("when", system_time());
	clone.AddPointer("source", this);
	clone.AddInt32("index", fSuper != NULL ? fSuper->IndexOf(this) : -1);
	BMessenger target = Messenger();
	// If no window is found either, the target stays invalid and the caller learns of it from the
	// status SendMessage() returns.
	if (!target.IsValid()) {
		if (BWindow* window = _InstalledWindow())
			target = BMessenger(window);
	}
	return target.SendMessage(&clone, HandlerForReply(), Timeout());
}

BWindow*
BMenuItem::_InstalledWindow() const
{
	// Climbs from menu to menu until one has an owner view or is a bar at the root. The Window()
	// of an open submenu would not do, as that is the window it is popped up in.
	for (BMenu* menu = fSuper; menu != NULL; menu = menu->Supermenu()) {
		if (menu->fOwnerView != NULL)
			return menu->fOwnerView->Window();
		if (menu->Supermenu() == NULL && dynamic_cast<BMenuBar*>(menu) != NULL)
			return menu->Window();
	}
	return NULL;
}

void
BMenuItem::GetContentSize(float* width, float* height)
{
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	if (width != NULL)
		*width = std::ceil(be_plain_font->StringWidth(fLabel.c_str()));
	if (height != NULL)
		*height = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
}

void
BMenuItem::DrawContent()
{
	if (fSuper == NULL)
		return;
	rgb_color text = ui_color(B_MENU_ITEM_TEXT_COLOR);
	if (!IsEnabled())
		text = tint_color(menu_background(), B_DISABLED_LABEL_TINT);
	fSuper->SetHighColor(text);
	fSuper->DrawString(fLabel.c_str(), ContentLocation());
}

void
BMenuItem::Draw()
{
	if (fSuper == NULL)
		return;
	BMenu* menu = fSuper;
	rgb_color background = menu_background();
	bool highlighted = fSelected && IsEnabled();
	menu->SetLowColor(
		highlighted ? tint_color(background, B_HIGHLIGHT_BACKGROUND_TINT) : background);
	// FillRect() paints in the high colour, so it borrows the low one, which stays set as the
	// background behind the text.
	menu->SetHighColor(menu->LowColor());
	menu->FillRect(fBounds);
	DrawContent();

	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float baseline = ContentLocation().y;
	rgb_color text = IsEnabled() ? ui_color(B_MENU_ITEM_TEXT_COLOR)
								 : tint_color(background, B_DISABLED_LABEL_TINT);
	// Set again because DrawContent() is virtual and an override may leave another colour behind.
	menu->SetHighColor(text);
	if (menu->Layout() != B_ITEMS_IN_COLUMN)
		return;
	if (fMarked) {
		// A check mark in the margin.
		float x = fBounds.left + 5;
		// With a baseline of 20 and an ascent of 10, y is 16: the stroke goes down to 19 and then
		// up to 12.
		float y = baseline - metrics.ascent / 2 + 1;
		menu->SetPenSize(2);
		menu->StrokeLine(BPoint(x, y), BPoint(x + 3, y + 3));
		menu->StrokeLine(BPoint(x + 3, y + 3), BPoint(x + 9, y - 4));
		menu->SetPenSize(1);
	}
	float right = fBounds.right - 6;
	if (fSubmenu != NULL) {
		float middle = std::floor((fBounds.top + fBounds.bottom) / 2);
		menu->FillTriangle(BPoint(right - 5, middle - 4), BPoint(right - 5, middle + 4),
			BPoint(right - 1, middle));
		// Moves the shortcut clear of the arrow: with a right edge of 199 the arrow's tip is at
		// 192 and the shortcut ends at 175.
		right -= kArrowWidth;
	}
	std::string shortcut = _ShortcutLabel();
	if (!shortcut.empty()) {
		float width = be_plain_font->StringWidth(shortcut.c_str());
		menu->DrawString(shortcut.c_str(), BPoint(right - width, baseline));
	}
}

void
BMenuItem::Highlight(bool highlight)
{
	fSelected = highlight;
	// The flag changes in any case, but a redraw is asked for only while the window is locked.
	if (fSuper != NULL && fSuper->Window() != NULL && fSuper->Window()->IsLocked())
		fSuper->Invalidate(fBounds);
}

bool
BMenuItem::IsSelected() const
{
	return fSelected;
}

BPoint
BMenuItem::ContentLocation() const
{
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float textHeight = std::ceil(metrics.ascent + metrics.descent);
	// Height() is bottom minus top, hence the 1 for the pixel count. A frame from 20 to 39 has 20
	// rows; text 14 high starts 3 down, at 23, and an ascent of 11 puts the baseline at 34.
	float top = fBounds.top + std::floor((fBounds.Height() + 1 - textHeight) / 2);
	float left =
		fBounds.left + (fSuper != NULL && fSuper->Layout() == B_ITEMS_IN_COLUMN ? kMarkWidth : 8);
	return BPoint(left, top + std::ceil(metrics.ascent));
}

void
BMenuItem::_SetMenu(BMenu* menu)
{
	fSuper = menu;
}

bool
BMenuItem::_IsSelectable() const
{
	return !_IsSeparator() && IsEnabled();
}

bool
BMenuItem::_IsSeparator() const
{
	return false;
}

std::string
BMenuItem::_ShortcutLabel() const
{
	if (fShortcut == 0)
		return std::string();
	// Command is the Ctrl key on this desktop.
	std::string label;
	if (fModifiers & B_CONTROL_KEY)
		label += "Meta+";
	if (fModifiers & B_OPTION_KEY)
		label += "Alt+";
	if (fModifiers & B_SHIFT_KEY)
		label += "Shift+";
	// Added without a test because a shortcut always includes Command: 's' with Shift reads
	// "Shift+Ctrl+S".
	label += "Ctrl+";
	char key = fShortcut;
	if (key >= 'a' && key <= 'z')
		key = char(key - 'a' + 'A');
	label.push_back(key);
	return label;
}
