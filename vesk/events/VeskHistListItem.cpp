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

// The same, asked of the display once while a list measures its rows one after the other in one
// font.
float
row_line_height(const BFont& font)
{
	thread_local BFont last;
	thread_local float height = -1;
	if (height < 0 || font != last) {
		last = font;
		height = line_height(font);
	}
	return height;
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

// Where the UTF-8 character after the one starting at `at` starts.
size_t
next_character(const char* text, size_t at, size_t end)
{
	at++;
	while (at < end && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
		at++;
	return at;
}

// One line of text (length bytes) cut into pieces no wider than width, at spaces where it can be,
// else between characters; each piece as its start and length in the line, at least one (empty
// for an empty line). A line that fits is measured once; one that does not, a few times for each
// piece, halving the run of characters that may fit.
template <typename Piece>
void
wrap_line(const BFont& font, const char* line, size_t length, float width, Piece piece)
{
	size_t start = 0;
	bool any = false;
	while (start < length) {
		size_t end = length;
		float restWidth = font.StringWidth(line + start, int32(length - start));
		if (restWidth > width) {
			// The character boundaries in the rest of the line; the longest run that fits lies
			// between fits (a run known to fit, none at first) and tooLong. Widths grow nearly
			// in step with the characters, so the next guess is where the width would reach the
			// line's, as measured so far; halving instead whenever a guess left most of the
			// range.
			std::vector<size_t> bounds;
			for (size_t at = start; at < length; at = next_character(line, at, length))
				bounds.push_back(at);
			bounds.push_back(length);
			size_t fits = 0;
			float fitsWidth = 0;
			size_t tooLong = bounds.size() - 1;
			float tooLongWidth = restWidth;
			bool halve = false;
			while (tooLong - fits > 1) {
				size_t guess;
				if (halve)
					guess = (fits + tooLong) / 2;
				else {
					float share = (width - fitsWidth) / std::max(1.0f, tooLongWidth - fitsWidth);
					guess = fits + size_t(share * float(tooLong - fits));
				}
				guess = std::clamp(guess, fits + 1, tooLong - 1);
				size_t before = tooLong - fits;
				float guessWidth = font.StringWidth(line + start, int32(bounds[guess] - start));
				if (guessWidth <= width) {
					fits = guess;
					fitsWidth = guessWidth;
				} else {
					tooLong = guess;
					tooLongWidth = guessWidth;
				}
				halve = !halve && (tooLong - fits) * 2 > before;
			}
			// Not even one character fits: it goes on a piece of its own.
			size_t cut = bounds[fits == 0 ? 1 : fits];
			// Back to the last space in the run, when there is one after the piece's start.
			size_t space = cut;
			while (space > start && (space == length || line[space] != ' '))
				space--;
			end = space > start ? space : cut;
		}
		piece(start, end - start);
		any = true;
		start = end;
		while (start < length && line[start] == ' ')
			start++;
	}
	if (!any)
		piece(start, 0);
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
	// As the window's box starts; the window tells every row its setting once it is open. A
	// row that wrapped every line as the list is attached would measure all its text at once.
	fShowAllLines(false),
	fOldestFirst(false),
	fOutgoing(false),
	fWidth(0),
	fLineHeight(0),
	fAvailable(0),
	fFontSize(0),
	fColumnScale(1),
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
	float h = row_line_height(*font);
	fLineHeight = h;
	fFontSize = font->Size();
	float scale = column_scale(*font);
	fColumnScale = scale;
	float textLeft = h + 6 + ((fShowDate ? kDateWidth : 0) + kNickWidth) * scale;
	// Every line is wrapped at the list's width: a long message reads down, not off the edge.
	fAvailable = std::max(40.0f, owner->Bounds().Width() - textLeft - 4);
	if (!fShowAllLines)
		SetHeight(h);
	else if (IsWrapped())
		SetHeight(h * fWrappedLines);
	else
		SetHeight(h * _EstimatedLines());
	_SetWidth();
}

bool
VeskHistListItem::IsWrapped() const
{
	return !fShowAllLines || (fWrapWidth == fAvailable && fWrapSize == fFontSize);
}

bool
VeskHistListItem::Wrap(const BFont& font)
{
	if (IsWrapped())
		return false;
	BFont regular(font);
	regular.SetFace(B_REGULAR_FACE);
	fPieces.clear();
	fWrappedLines = 0;
	size_t length = strlen(fText);
	size_t start = 0;
	for (;;) {
		const char* lineBreak =
			static_cast<const char*>(memchr(fText + start, '\n', length - start));
		size_t end = lineBreak != nullptr ? size_t(lineBreak - fText) : length;
		// Empty lines count in the height but are not drawn.
		wrap_line(regular, fText + start, end - start, fAvailable, [&](size_t from, size_t count) {
			fWrappedLines++;
			if (end > start)
				fPieces.push_back({ uint16(start + from), uint16(count) });
		});
		if (lineBreak == nullptr)
			break;
		start = end + 1;
	}
	fWrapWidth = fAvailable;
	fWrapSize = fFontSize;
	float height = Height();
	SetHeight(fLineHeight * fWrappedLines);
	_SetWidth();
	return Height() != height;
}

int32
VeskHistListItem::_EstimatedLines() const
{
	// Characters half the font's size wide on average; every line at least one line high.
	float perLine = std::max(1.0f, fAvailable / (0.5f * std::max(1.0f, fFontSize)));
	int32 lines = 0;
	int32 characters = 0;
	for (const char* next = fText;; next++) {
		if (*next == '\n' || *next == '\0') {
			lines += std::max(int32(1), int32(ceilf(characters / perLine)));
			characters = 0;
			if (*next == '\0')
				break;
		} else if ((static_cast<unsigned char>(*next) & 0xC0) != 0x80)
			characters++;
	}
	return lines;
}

void
VeskHistListItem::_SetWidth()
{
	// The date column counts whether it is shown or not. Until the text is measured in this
	// size the row is as wide as its columns before the text; wrapped lines are as wide as the
	// list.
	bool measured = fFontSize == fMeasuredSize;
	float textWidth = !measured ? 0
		: fShowAllLines         ? std::min(fWidestLine, IsWrapped() ? fWrapWidth : fAvailable)
								: fFirstLineWidth;
	fWidth = fLineHeight + 6 + (kNickWidth + kDateWidth) * fColumnScale + textWidth;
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
	float width = fWidth;
	_SetWidth();
	return fWidth != width;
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
	if (fShowAllLines && IsWrapped()) {
		for (const auto& [start, length] : fPieces) {
			owner->DrawString(fText + start, int32(length), BPoint(x, y));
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

std::vector<std::string>
VeskHistListItem::WrappedLines() const
{
	std::vector<std::string> lines;
	if (fShowAllLines && IsWrapped()) {
		for (const auto& [start, length] : fPieces)
			lines.emplace_back(fText + start, length);
	}
	return lines;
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
