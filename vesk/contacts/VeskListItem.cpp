/*
 * Keeps the full name, the nickname and the text on show in three fixed buffers, and draws the
 * last beside a status icon. Changing the nickname or the choice between the names derives the
 * shown text again, as does each draw. No setter asks for a redraw; that is left to the caller.
 */
#include "VeskListItem.h"

#include "StatusTable.h"
#include "Utf8Copy.h"
#include "VeskIcons.h"
#include "VeskListColours.h"
#include "VeskMimeTypes.h"

#include <Bitmap.h>
#include <Font.h>
#include <View.h>
#include <memory>

namespace {

const rgb_color kBlack = { 0, 0, 0, 255 };

} // namespace

const rgb_color VeskListItem::kSelectedBackground = { 219, 219, 219, 255 };

VeskListItem::VeskListItem(int32 status, const char* name, const char* nick, bool shownick) :
	BListItem(0, true),
	fShowNick(shownick),
	fStatus(status)
{
	// The event and history rows draw these icons; the first row made fills their table.
	VeskMimeTypes();
	copy_utf8(fName, name, sizeof(fName));
	copy_utf8(fNickname, nick, sizeof(fNickname));
	_ApplyDisplayRule();
}

VeskListItem::~VeskListItem()
{
}

void
VeskListItem::_ApplyDisplayRule()
{
	// An empty nickname falls back to the full name even while fShowNick is set.
	copy_utf8(fText, fShowNick && fNickname[0] != '\0' ? fNickname : fName, sizeof(fText));
}

void
VeskListItem::ShowNick(bool show)
{
	fShowNick = show;
	_ApplyDisplayRule();
}

void
VeskListItem::SetNickname(const char* nick)
{
	copy_utf8(fNickname, nick != nullptr ? nick : "", sizeof(fNickname));
	_ApplyDisplayRule();
}

void
VeskListItem::SetText(const char* text)
{
	copy_utf8(fText, text, sizeof(fText));
}

void
VeskListItem::SetStatus(int32 status)
{
	fStatus = status;
}

void
VeskListItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	// This draw owns the bitmap and deletes it on return, unlike the icons of VeskMimeTypes, which
	// their table keeps.
	std::unique_ptr<BBitmap> icon(VeskIcons::GetBitmap(fStatus));
	font_height metrics;
	owner->GetFontHeight(&metrics);
	float height = metrics.ascent + metrics.descent + metrics.leading + 1;

	// With a height of 15 the icon spans 2 to 16, the fill starts at 19 and the text at 21, so the
	// selection colour stays clear of the icon.
	if (IsSelected() || complete) {
		rgb_color background = IsSelected() ? kSelectedBackground : owner->ViewColor();
		owner->SetHighColor(background);
		owner->SetLowColor(background);
		owner->FillRect(BRect(height + 4, frame.top, frame.right, frame.bottom));
	}

	_ApplyDisplayRule();
	owner->SetHighColor(VeskListColours::GetColour(fStatus));
	owner->DrawString(fText, BPoint(height + 6, frame.bottom - 2));

	// At the left edge whatever the row's indentation, scaled to the line's height.
	drawing_mode mode = owner->DrawingMode();
	owner->SetDrawingMode(B_OP_OVER);
	owner->DrawBitmap(icon.get(), BRect(2, frame.top, height + 1, frame.top + height - 1));
	owner->SetDrawingMode(mode);
	owner->SetHighColor(kBlack);
}

std::string
VeskListItem::AccessibleName() const
{
	return std::string(fText) + ", " + status_words(fStatus);
}
