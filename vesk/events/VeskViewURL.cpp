/*
 * Builds and fills the view of one received URL event. The base class is constructed first, since
 * the layout starts from its Close button; the constructor then creates the controls, and
 * _ReadEvent fills them from the event file's attributes, or from the event's in-memory message
 * when the file is unusable. The same call puts the address into the message that Show sends. Once
 * attached, the view sets the window's title and default button, and each resize recomputes where
 * the description wraps.
 */
#include "VeskViewURL.h"

#include "DisplayText.h"
#include "LabelColumn.h"
#include "Messages.h"
#include "VeskEvent.h"

#include <Box.h>
#include <Button.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>
#include <Trace.h>
#include <Window.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace {

const BPrivate::TraceArea trace("ViewUrl:\t");

const float kMinWidth = 360;
const float kMinHeight = 180;

// The nickname's and the date's boxes, the address, three lines of description and the
// buttons, as the font needs them.
BRect
view_frame()
{
	VeskViewBase::Metrics metrics = VeskViewBase::EventMetrics();
	float height = 2 * metrics.inset + 2 * (metrics.box + 4) + 1 + metrics.line + 4 + 6
		+ 3 * metrics.line + 8 + 5 + metrics.button + 4;
	// The label with a two-digit count stands for the widest text the third button is measured
	// for.
	float width = std::max(kMinWidth,
		2 * metrics.inset + VeskViewBase::ButtonRowWidth({ "Close", "Show", "Read Next - 99" }));
	return BRect(0, 0, ceilf(width), ceilf(std::max(kMinHeight, height)));
}

// The attribute's bytes as stored (up to 1,023 of them); empty when it is missing.
std::string
read_attribute(VeskEvent* event, const char* name)
{
	char buffer[1024] = {};
	ssize_t read = event->ReadAttr(name, B_STRING_TYPE, 0, buffer, sizeof(buffer) - 1);
	// A terminator stored with the string is cut off: the 4 bytes "abc\0" give 3 characters. Bytes
	// without a terminator are bounded by the count read.
	return read > 0 ? std::string(buffer, strnlen(buffer, size_t(read))) : std::string();
}

BTextControl*
boxed_control(BView* parent, BRect frame, const char* boxName, const char* name, const char* label,
	float divider)
{
	BBox* box = new BBox(frame, boxName, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	parent->AddChild(box);
	// Frames include both edges, hence the - 1: a field height of 20 runs from 3 to 22.
	BTextControl* control = new BTextControl(
		BRect(4, 3, box->Bounds().Width() - 4, 3 + VeskViewBase::EventMetrics().field - 1), name,
		label, "", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	// Disabled below, so the value can be shown but not edited.
	control->SetDivider(label_column(label, divider));
	control->SetEnabled(false);
	box->AddChild(control);
	return control;
}

} // namespace

VeskViewURL::VeskViewURL(VeskEvent* event) :
	VeskViewBase(event, view_frame())
{
	float boxHeight = EventMetrics().box;
	BRect inset = Bounds().InsetByCopy(4, 4);
	BRect box(inset.left, inset.top, inset.right, inset.top + boxHeight - 1);
	fSenderNick = boxed_control(this, box, "Sender", "Sender Nick", "Nick:", 32);
	box.OffsetBy(0, boxHeight + 4);
	fDate = boxed_control(this, box, "Date", "RecDate", "Date:", 32);

	float top = box.bottom + 5;
	font_height height;
	be_plain_font->GetHeight(&height);
	float lineHeight = ceilf(height.ascent + height.descent + height.leading);
	BRect urlFrame(inset.left + 1, top, inset.right - 1, top + lineHeight + 3);
	fURL = new BTextView(urlFrame, "URL", urlFrame.OffsetToCopy(0, 0).InsetByCopy(2, 1),
		B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	fURL->SetWordWrap(false);
	fURL->MakeEditable(false);
	// A placeholder that _ReadEvent replaces before the constructor ends.
	fURL->SetText("someplace that's not supposed to be here");
	AddChild(
		new BScrollView("scrollURL", fURL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0, false, false));

	BRect row = fClose->Frame();
	// The description takes what is left between the address and the button row. The scroll view
	// draws its bar outside its target, so the bar's width is kept free on the right.
	BRect textFrame(
		inset.left + 1, urlFrame.bottom + 6, inset.right - 1 - B_V_SCROLL_BAR_WIDTH, row.top - 5);
	BRect textRect = textFrame.OffsetToCopy(0, 0);
	textRect.right -= 4;
	fText = new BTextView(textFrame, "Text", textRect, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
	fText->MakeEditable(false);
	fScroll = new BScrollView("scroll", fText, B_FOLLOW_ALL, 0, false, true);
	AddChild(fScroll);

	BMessage* show = new BMessage(MSG_OPEN_URL);
	trace("displaying file = %p\n", static_cast<void*>(event));
	// Must come before the widths are measured, as they depend on the texts set here, and before
	// the button takes over show, which gets its address here.
	_ReadEvent(event, show);
	// The values whole.
	_WidenFor(fSenderNick, _ValueWidth(fSenderNick));
	_WidenFor(fDate, _ValueWidth(fDate));

	fShow = new BButton(BRect(80, row.top, 80 + 72 - 1, row.bottom), "Show", "Show", show,
		B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	AddChild(fShow);
	_PlaceButtons({ fClose, fShow, fNext });
}

VeskViewURL::~VeskViewURL()
{
}

void
VeskViewURL::_ReadEvent(VeskEvent* event, BMessage* show)
{
	std::string url;
	std::string title;
	std::string nick;
	// The event's own time stands unless the file is usable and its status can be read.
	time_t when = event->When();
	if (event->InitCheck() == B_OK) {
		url = read_attribute(event, "META:url");
		title = read_attribute(event, "META:title");
		nick = read_attribute(event, "META:nickname");
		struct stat info;
		if (event->GetStat(&info) == B_OK)
			when = info.st_ctime;
	} else {
		// The file could not be written: what the event keeps in memory.
		const char* text = nullptr;
		if (event->Message().FindString("url", &text) == B_OK && text != nullptr)
			url = text;
		text = nullptr;
		if (event->Message().FindString("desc", &text) == B_OK && text != nullptr)
			title = text;
		nick = event->Nickname();
	}
	fURL->SetText(display_text(url.c_str()).c_str());
	// The message carries the address as received, not the converted text on display, so that Show
	// hands on the original bytes.
	show->AddString("url", url.c_str());
	fText->SetText(display_text(title.c_str()).c_str());
	fSenderNick->SetText(display_text(nick.c_str()).c_str());

	char date[64] = "";
	struct tm local;
	// In the C locale and UTC, time 0 gives "Thursday 01 January, 1970  00:00". If the conversion
	// fails, the date stays empty.
	if (localtime_r(&when, &local) != nullptr)
		strftime(date, sizeof(date), "%A %d %B, %Y  %H:%M", &local);
	fDate->SetText(date);
}

void
VeskViewURL::AttachedToWindow()
{
	_LimitWindow(Window());
	VeskViewBase::AttachedToWindow();
	char title[256];
	// The prefix takes 15 characters, so up to 240 bytes of the nickname fit; the rest is cut.
	snprintf(title, sizeof(title), "Incoming URL - %s", fSenderNick->Text());
	fWindow->SetTitle(title);
	fWindow->SetDefaultButton(fShow);
	_TargetWindow(fShow);
	// Called directly so that the description's text rectangle fits the current size without
	// waiting for a first resize.
	FrameResized(Bounds().Width(), Bounds().Height());
}

void
VeskViewURL::FrameResized(float width, float height)
{
	VeskViewBase::FrameResized(width, height);
	// These bounds take in the scroll bar, so the wrapping width is cut by 18: a width of 300
	// leaves 282.
	BRect rect = fScroll->Bounds();
	rect.right -= 18;
	fText->SetTextRect(rect);
}
