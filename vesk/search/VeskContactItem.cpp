/*
 * Holds copies of one search hit's texts and paints them as a single list row. The constructor
 * cuts each text to its fixed buffer, so drawing never goes back to the caller's strings. DrawItem
 * moves a pen position from left to right: the authorisation word comes first, then the four
 * texts, each starting at a fixed column.
 */
#include "VeskContactItem.h"

#include "Utf8Copy.h"

#include <View.h>
#include <cstdio>

namespace {

const rgb_color kSelectedBackground = { 232, 232, 232, 255 };
const rgb_color kNoAuthColour = { 0, 167, 0, 255 };
const rgb_color kAuthReqColour = { 127, 0, 0, 255 };

struct Column {
	rgb_color enabled;
	rgb_color disabled;
	// From this column's start to the next one's.
	float width;
};

// The UIN, the nickname, the names and the e-mail address, after the authorisation column.
const Column kColumns[] = {
	{ { 255, 0, 0, 255 }, { 127, 0, 0, 255 }, 56 },
	{ { 0, 167, 0, 255 }, { 90, 240, 90, 255 }, 72 },
	{ { 0, 0, 0, 255 }, { 178, 178, 178, 255 }, 120 },
	{ { 49, 61, 225, 255 }, { 64, 162, 255, 255 }, 0 },
};
const float kAuthWidth = 56;
const float kTextInset = 4;
const float kBaselineInset = 2;

} // namespace

VeskContactItem::VeskContactItem(int32 uin, const char* nick, const char* first, const char* last,
	const char* email, bool allow) :
	uin(uin),
	allow(allow)
{
	copy_utf8(this->nick, nick, sizeof(this->nick));
	copy_utf8(this->first, first, sizeof(this->first));
	copy_utf8(this->last, last, sizeof(this->last));
	copy_utf8(this->email, email, sizeof(this->email));
}

void
VeskContactItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	// The row is filled before any text, since the fill would cover it.
	if (IsSelected() || complete) {
		owner->SetHighColor(IsSelected() ? kSelectedBackground : owner->ViewColor());
		owner->FillRect(frame);
	}

	char number[16];
	std::snprintf(number, sizeof(number), "%ld", static_cast<long>(uin));
	// Two texts of at most 49 bytes, a space and the terminator take 100 bytes, so 101 hold any
	// name.
	char name[2 * kContactTextSize + 1];
	std::snprintf(name, sizeof(name), "%s %s", first, last);
	const char* texts[] = { number, nick, name, email };

	// With frame.left at 0 the columns start at 4, 60, 116, 188 and 308.
	BPoint where(frame.left + kTextInset, frame.bottom - kBaselineInset);
	owner->SetHighColor(allow ? kNoAuthColour : kAuthReqColour);
	owner->DrawString(allow ? "No Auth" : "Auth Req", where);
	where.x += kAuthWidth;
	for (int i = 0; i < 4; i++) {
		owner->SetHighColor(IsEnabled() ? kColumns[i].enabled : kColumns[i].disabled);
		owner->DrawString(texts[i], where);
		where.x += kColumns[i].width;
	}
}
