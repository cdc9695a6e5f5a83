#include "VeskHistListItem.h"

#include "DisplayText.h"
#include "MessageTypes.h"
#include "Utf8Copy.h"
#include "VeskMimeTypes.h"

#include <Entry.h>
#include <Font.h>
#include <View.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const rgb_color kSelectedColour = { 219, 219, 219, 255 };
const rgb_color kDateColour = { 49, 61, 225, 255 };
const rgb_color kNickColour = { 255, 0, 0, 255 };
const rgb_color kOwnNickColour = { 0, 128, 0, 255 };
const rgb_color kBlack = { 0, 0, 0, 255 };

// The columns' widths at the default 12-pixel font; a larger font widens them alike.
const float kDateWidth = 96;
const float kNickWidth = 72;
const float kTimeOffset = 57.6f;

float
column_scale(const BFont& font)
{
	return std::max(1.0f, font.Size() / 12.0f);
}

float
line_height(const BFont& font)
{
	font_height height;
	font.GetHeight(&height);
	return height.ascent + height.descent + height.leading + 1;
}

// Calls the function with each non-empty line of text, as strtok splits it.
template <typename Function>
void
for_each_line(const char* text, Function function)
{
	char copy[512];
	snprintf(copy, sizeof(copy), "%s", text);
	char* state = nullptr;
	for (char* line = strtok_r(copy, "\n", &state); line != nullptr;
		 line = strtok_r(nullptr, "\n", &state)) {
		if (!function(line))
			break;
	}
}

// One line of text cut into pieces no wider than width, at spaces where it can be, else between
// characters; at least one piece (empty for an empty line).
std::vector<std::string>
wrap_line(const BFont& font, const std::string& line, float width)
{
	std::vector<std::string> pieces;
	size_t start = 0;
	while (start < line.size()) {
		size_t end = line.size();
		if (font.StringWidth(line.substr(start).c_str()) > width) {
			// The longest run of whole characters that fits, then back to its last space.
			size_t fits = start;
			for (size_t next = start; next < line.size();) {
				size_t after = next + 1;
				while (
					after < line.size() && (static_cast<unsigned char>(line[after]) & 0xC0) == 0x80)
					after++;
				if (font.StringWidth(line.substr(start, after - start).c_str()) > width)
					break;
				fits = after;
				next = after;
			}
			if (fits == start) {
				// Not even one character fits: it goes on a piece of its own.
				fits = start + 1;
				while (
					fits < line.size() && (static_cast<unsigned char>(line[fits]) & 0xC0) == 0x80)
					fits++;
			}
			size_t space = line.rfind(' ', fits);
			end = space != std::string::npos && space > start && space < fits + 1 ? space : fits;
		}
		pieces.push_back(line.substr(start, end - start));
		start = end;
		while (start < line.size() && line[start] == ' ')
			start++;
	}
	if (pieces.empty())
		pieces.push_back(std::string());
	return pieces;
}

mime_icon_t
icon_of(int32 type)
{
	switch (type) {
		case ICQ_MSG_URL:
			return MIME_ICON_BOOKMARK;
		case ICQ_MSG_AUTH_REQUEST:
			return MIME_ICON_PERSON;
		default:
			return MIME_ICON_EMAIL;
	}
}

std::string
local_time_text(int32 when, const char* format)
{
	time_t time = when;
	struct tm local;
	char text[32] = "";
	if (localtime_r(&time, &local) != nullptr)
		strftime(text, sizeof(text), format, &local);
	return text;
}

} // namespace

VeskHistListItem::VeskHistListItem(
	const char* nick, const int32* when, const char* text, int32 type, const char* path) :
	BListItem(0, true),
	fWhen(when != nullptr ? *when : 0),
	fType(type),
	fPath(path != nullptr ? path : ""),
	fHasArrival(false),
	fLineCount(1),
	fShowDate(true),
	fShowAllLines(true),
	fOldestFirst(false),
	fOutgoing(false),
	fWidth(0),
	fLineHeight(0),
	fWrapWidth(-1),
	fWrapSize(-1),
	fWrappedLines(1),
	fMeasuredSize(-1),
	fFirstLineWidth(0),
	fWidestLine(0)
{
	size_t slash = fPath.rfind('/');
	fHasArrival = parse_event_file_name(
		fPath.c_str() + (slash == std::string::npos ? 0 : slash + 1), &fArrival);
	// The rows' icons are loaded once, by the first row.
	VeskMimeTypes icons;
	copy_utf8(fNick, display_text(nick).c_str(), sizeof(fNick));
	copy_utf8(fText, display_text(text).c_str(), sizeof(fText));
	for (const char* next = fText; *next != '\0'; next++) {
		if (*next == '\n')
			fLineCount++;
	}
}

VeskHistListItem::~VeskHistListItem()
{
}

void
VeskHistListItem::Update(BView* owner, const BFont* font)
{
	float h = line_height(*font);
	fLineHeight = h;
	float scale = column_scale(*font);
	float textLeft = h + 6 + ((fShowDate ? kDateWidth : 0) + kNickWidth) * scale;
	if (fShowAllLines) {
		// Every line, wrapped at the list's width: a long message reads down, not off the edge.
		float available = std::max(40.0f, owner->Bounds().Width() - textLeft - 4);
		if (available != fWrapWidth || font->Size() != fWrapSize) {
			BFont regular(*font);
			regular.SetFace(B_REGULAR_FACE);
			fWrapped.clear();
			fWrappedLines = 0;
			std::string text = fText;
			size_t start = 0;
			for (;;) {
				size_t end = text.find('\n', start);
				std::string line = text.substr(start, end == std::string::npos ? end : end - start);
				std::vector<std::string> pieces = wrap_line(regular, line, available);
				fWrappedLines += int32(pieces.size());
				// Empty lines count in the height but are not drawn, as before.
				if (!line.empty())
					fWrapped.insert(fWrapped.end(), pieces.begin(), pieces.end());
				if (end == std::string::npos)
					break;
				start = end + 1;
			}
			fWrapWidth = available;
			fWrapSize = font->Size();
		}
		SetHeight(h * fWrappedLines);
	} else
		SetHeight(h);
	// The date column counts whether it is shown or not. Until the text is measured in this
	// size the row is as wide as its columns before the text; wrapped lines are as wide as the
	// list.
	bool measured = font->Size() == fMeasuredSize;
	fWidth = h + 6 + (kNickWidth + kDateWidth) * scale
		+ (!measured            ? 0
				: fShowAllLines ? std::min(fWidestLine, fWrapWidth)
								: fFirstLineWidth);
	SetWidth(fWidth);
}

bool
VeskHistListItem::Measure(const BFont& font)
{
	// The text is drawn in the regular face, so that is the face it is measured in: a change of
	// face alone (which makes the list measure every row again) needs no measuring of the text.
	if (font.Size() != fMeasuredSize) {
		BFont regular(font);
		regular.SetFace(B_REGULAR_FACE);
		fFirstLineWidth = -1;
		fWidestLine = 0;
		for_each_line(fText, [&](const char* line) {
			float width = regular.StringWidth(line);
			if (fFirstLineWidth < 0)
				fFirstLineWidth = width;
			if (width > fWidestLine)
				fWidestLine = width;
			return true;
		});
		if (fFirstLineWidth < 0)
			fFirstLineWidth = 0;
		fMeasuredSize = font.Size();
	}
	float textWidth = fShowAllLines ? std::min(fWidestLine, fWrapWidth) : fFirstLineWidth;
	float width = fLineHeight + 6 + (kNickWidth + kDateWidth) * column_scale(font) + textWidth;
	if (width == fWidth)
		return false;
	fWidth = width;
	SetWidth(fWidth);
	return true;
}

void
VeskHistListItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	BBitmap* icon = VeskMimeTypes::GetBitmap(icon_of(fType));
	BFont font;
	owner->GetFont(&font);
	float h = line_height(font);

	if (IsSelected() || complete) {
		owner->SetHighColor(IsSelected() ? kSelectedColour : owner->ViewColor());
		owner->FillRect(BRect(frame.left + h + 4, frame.top, frame.right, frame.bottom));
	}

	float x = frame.left + h + 6;
	float y = frame.top + h - 2;

	float scale = column_scale(font);
	BFont italic(font);
	italic.SetFace(B_ITALIC_FACE);
	owner->SetFont(&italic);
	if (fShowDate) {
		std::string date = DateText();
		std::string hour = TimeText();
		// The date must end before the time: in a font too wide for the column it is drawn a
		// little smaller.
		float dateWidth = italic.StringWidth(date.c_str());
		if (dateWidth > kTimeOffset * scale - 4) {
			BFont smaller(italic);
			smaller.SetSize(floorf(italic.Size() * (kTimeOffset * scale - 4) / dateWidth));
			owner->SetFont(&smaller);
		}
		owner->SetHighColor(kDateColour);
		owner->DrawString(date.c_str(), BPoint(x, y));
		owner->DrawString(hour.c_str(), BPoint(x + kTimeOffset * scale, y));
		x += kDateWidth * scale;
	}

	BFont regular(font);
	regular.SetFace(B_REGULAR_FACE);
	owner->SetFont(&regular);
	owner->SetHighColor(fOutgoing ? kOwnNickColour : kNickColour);
	owner->DrawString(fNick, BPoint(x, y));

	x += kNickWidth * scale;
	owner->SetHighColor(kBlack);
	if (fShowAllLines) {
		for (const std::string& piece : fWrapped) {
			owner->DrawString(piece.c_str(), BPoint(x, y));
			y += h;
		}
	} else {
		for_each_line(fText, [&](const char* line) {
			owner->DrawString(line, BPoint(x, y));
			return false;
		});
	}

	// The kind of event, as the desktop shows its files.
	if (icon != nullptr) {
		drawing_mode mode = owner->DrawingMode();
		owner->SetDrawingMode(B_OP_OVER);
		owner->DrawBitmap(
			icon, BRect(frame.left + 2, frame.top, frame.left + h + 1, frame.top + h - 1));
		owner->SetDrawingMode(mode);
	}
	owner->SetHighColor(kBlack);
	owner->SetFont(&font);
}

rgb_color
VeskHistListItem::ContactColour()
{
	return kNickColour;
}

rgb_color
VeskHistListItem::OwnColour()
{
	return kOwnNickColour;
}

std::string
VeskHistListItem::DateText() const
{
	// The calendar year (%y): the week-based one (%g) is a year off around New Year.
	return local_time_text(fWhen, "%d %b %y,");
}

std::string
VeskHistListItem::TimeText() const
{
	return local_time_text(fWhen, "%H:%M");
}

bool
VeskHistListItem::Delete()
{
	if (fPath.empty())
		return false;
	BEntry entry(fPath.c_str(), false);
	if (entry.InitCheck() != B_OK || !entry.Exists())
		return false;
	return entry.Remove() == B_OK;
}

int
VeskHistListItem::compare_func(const void* a, const void* b)
{
	const VeskHistListItem* first = *static_cast<const VeskHistListItem* const*>(a);
	const VeskHistListItem* second = *static_cast<const VeskHistListItem* const*>(b);
	const VeskHistListItem* older = first->fOldestFirst ? first : second;
	const VeskHistListItem* newer = first->fOldestFirst ? second : first;
	// Compared, not subtracted: times far apart must not overflow into the wrong sign.
	if (older->fWhen != newer->fWhen)
		return older->fWhen < newer->fWhen ? -1 : 1;
	if (older->fHasArrival != newer->fHasArrival)
		return older->fHasArrival ? -1 : 1;
	if (older->fHasArrival) {
		if (older->fArrival < newer->fArrival)
			return -1;
		if (newer->fArrival < older->fArrival)
			return 1;
	}
	return 0;
}

bool
VeskHistListItem::GetWidest(BListItem* item, void* widest)
{
	VeskHistListItem* row = static_cast<VeskHistListItem*>(item);
	float* most = static_cast<float*>(widest);
	if (row->fWidth > *most)
		*most = row->fWidth;
	return false;
}

bool
VeskHistListItem::ReverseSort(BListItem* item, void* oldestFirst)
{
	static_cast<VeskHistListItem*>(item)->fOldestFirst = *static_cast<bool*>(oldestFirst);
	return false;
}

bool
VeskHistListItem::ShowAllLines(BListItem* item, void* showAllLines)
{
	static_cast<VeskHistListItem*>(item)->fShowAllLines = *static_cast<bool*>(showAllLines);
	return false;
}

bool
VeskHistListItem::ShowDate(BListItem* item, void* showDate)
{
	static_cast<VeskHistListItem*>(item)->fShowDate = *static_cast<bool*>(showDate);
	return false;
}

std::string
VeskHistListItem::AccessibleName() const
{
	time_t when = fWhen;
	struct tm local;
	char date[48] = "";
	if (localtime_r(&when, &local) != nullptr)
		strftime(date, sizeof(date), "%d %b %g %H:%M, ", &local);
	return std::string(date) + fNick + ": " + fText;
}
