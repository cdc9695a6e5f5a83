/*
 * Draws a search hit as a row of columns whose widths are measured in the owner's font at each
 * drawing. DrawItem and RowWidth take their widths from the same helpers, so the results window's
 * minimum width and the drawn columns agree; a change to one must be made in the other.
 */
#include "VeskContactItem.h"

#include "Utf8Copy.h"

#include <Font.h>
#include <View.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const rgb_color kSelectedBackground = { 232, 232, 232, 255 };
const rgb_color kNoAuthColour = { 0, 167, 0, 255 };
const rgb_color kAuthReqColour = { 127, 0, 0, 255 };
const float kTextInset = 4;

// Both colours are for the text, chosen by whether the item is enabled.
struct Column {
	rgb_color enabled;
	rgb_color disabled;
	// The widest text the column is made for: longer ones are cut with an ellipsis.
	const char* sample;
};

// The UIN, the nickname, the names and the e-mail address, after the authorisation column; the
// last takes what is left of the row.
const Column kColumns[] = {
	{ { 255, 0, 0, 255 }, { 127, 0, 0, 255 }, "4294967295" },
	{ { 0, 167, 0, 255 }, { 90, 240, 90, 255 }, "nnnnnnnnnnnn" },
	{ { 0, 0, 0, 255 }, { 178, 178, 178, 255 }, "nnnnnnnnnnnnnnnnnnnn" },
	{ { 49, 61, 225, 255 }, { 64, 162, 255, 255 }, "nnnnnnnnnnnnnnnnnnnn" },
};

float
column_gap(const BView* owner)
{
	return ceilf(owner->StringWidth("n"));
}

// The wider of the two labels counts, so the next column starts at the same x in rows of either
// kind.
float
auth_width(const BView* owner)
{
	return ceilf(std::max(owner->StringWidth("No Auth"), owner->StringWidth("Auth Req")))
		+ column_gap(owner);
}

// Includes the gap after the column: a sample 70.4 wide and an "n" of 6.3 give 71 + 7 = 78, of
// which DrawItem lets the text use 71.
float
column_width(const BView* owner, int column)
{
	return ceilf(owner->StringWidth(kColumns[column].sample)) + column_gap(owner);
}

// The text cut to the room it has, whole characters kept.
std::string
fitted(const BView* owner, const char* text, float room)
{
	std::string copy(text);
	// Room for the ellipsis, which takes three bytes in UTF-8 and is written into this buffer. The
	// resize at the end drops the unused bytes.
	copy.resize(copy.size() + 3);
	BFont font;
	owner->GetFont(&font);
	font.TruncateString(copy.data(), B_TRUNCATE_END, room);
	copy.resize(std::strlen(copy.c_str()));
	return copy;
}

} // namespace

VeskContactItem::VeskContactItem(int32 uin, const char* nick, const char* first, const char* last,
	const char* email, bool allow) :
	uin(uin),
	allow(allow)
{
	// The parameters hide the members of the same name. sizeof(nick) would be the size of a
	// pointer, where sizeof(this->nick) is the array's 50 bytes.
	copy_utf8(this->nick, nick, sizeof(this->nick));
	copy_utf8(this->first, first, sizeof(this->first));
	copy_utf8(this->last, last, sizeof(this->last));
	copy_utf8(this->email, email, sizeof(this->email));
}

void
VeskContactItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	if (IsSelected() || complete) {
		owner->SetHighColor(IsSelected() ? kSelectedBackground : owner->ViewColor());
		owner->FillRect(frame);
	}

	char number[16];
	std::snprintf(number, sizeof(number), "%ld", static_cast<long>(uin));
	char name[2 * kContactTextSize + 1];
	std::snprintf(name, sizeof(name), "%s %s", first, last);
	// In the order of kColumns, since one index serves both.
	const char* texts[] = { number, nick, name, email };

	font_height height;
	owner->GetFontHeight(&height);
	// The baseline, kept clear of the row's bottom: with the bottom at 17 and a descent of 3.2 it
	// is 17 - 4 - 1 = 12.
	BPoint where(frame.left + kTextInset, frame.bottom - ceilf(height.descent) - 1);
	owner->SetHighColor(allow ? kNoAuthColour : kAuthReqColour);
	owner->DrawString(allow ? "No Auth" : "Auth Req", where);
	where.x += auth_width(owner);
	for (int i = 0; i < 4; i++) {
		// The first three texts stop short of their gap; the e-mail address runs to the row's
		// right edge, so it alone gains when the window is widened.
		float room = i < 3 ? column_width(owner, i) - column_gap(owner) : frame.right - where.x;
		owner->SetHighColor(IsEnabled() ? kColumns[i].enabled : kColumns[i].disabled);
		owner->DrawString(fitted(owner, texts[i], room).c_str(), where);
		if (i < 3)
			where.x += column_width(owner, i);
	}
}

float
VeskContactItem::RowWidth(const BView* owner)
{
	float width = kTextInset + auth_width(owner);
	for (int i = 0; i < 4; i++)
		width += column_width(owner, i);
	return width;
}
