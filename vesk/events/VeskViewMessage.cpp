/*
 * Shows a received text message with its sender, its date if the preferences ask for it, and a
 * Reply button. The constructor builds empty controls, fills them through _ReadEvent and only then
 * measures the values, which may raise the view's minimum width. Attaching hands that minimum to
 * the window, sets the title and makes Reply the default button. FrameResized shares the sender's
 * row between name and nickname and rewraps the text; it runs on attaching as well as on later
 * resizes.
 */
#include "VeskViewMessage.h"

#include "DisplayText.h"
#include "LabelColumn.h"
#include "Messages.h"
#include "VeskEvent.h"
#include "VeskPreferences.h"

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

namespace {

const BPrivate::TraceArea trace("ViewMsg:\t");

const float kMinWidth = 280;
const float kMinHeight = 180;

// The sender's box, the date's when it is shown, three lines of text and the buttons, as the
// font needs them.
BRect
view_frame(bool dateShown)
{
	VeskViewBase::Metrics metrics = VeskViewBase::EventMetrics();
	// Without the date its box and the gap of 4 below it drop out, so the constructor must decide
	// on the date box by the same preference.
	float height = 2 * metrics.inset + metrics.box + 4 + (dateShown ? metrics.box + 4 : 0)
		+ 3 * metrics.line + 8 + 5 + metrics.button + 4;
	float sender = label_column("Sender:", 40) + label_column("Nick:", 32) + 6 * metrics.line;
	float width = std::max({ kMinWidth, 2 * metrics.inset + 8 + sender,
		2 * metrics.inset + VeskViewBase::ButtonRowWidth({ "Close", "Reply", "Read Next - 99" }) });
	return BRect(0, 0, ceilf(width), ceilf(std::max(kMinHeight, height)));
}

// The body is fetched in one read of at most this many bytes; what lies beyond is not displayed.
const size_t kBodySize = 1024;

// What the view says when the event's file cannot be read from its start.
const char*
read_error_text(status_t status)
{
	switch (status) {
		case B_PERMISSION_DENIED:
			return "Permission denied.";
		case B_ENTRY_NOT_FOUND:
			return "Entry not found.";
		case B_BAD_VALUE:
			return "Bad Value, Tobb.";
		default:
			return "Error opening file.";
	}
}

std::string
read_text_attribute(VeskEvent* event, const char* name, size_t most)
{
	char buffer[1024] = {};
	// Keeps the buffer's last byte zero whatever limit the caller asks for.
	if (most > sizeof(buffer) - 1)
		most = sizeof(buffer) - 1;
	ssize_t read = event->ReadAttr(name, B_STRING_TYPE, 0, buffer, most);
	return read > 0 ? display_text(buffer, size_t(read)) : std::string();
}

} // namespace

VeskViewMessage::VeskViewMessage(VeskEvent* event) :
	VeskViewBase(event, view_frame(VeskPreferences(B_READ_ONLY).LoadBool("dateshow"))),
	fDate(nullptr)
{
	// Read again because the base class, which needs the frame, is built before this body runs.
	bool dateShown = VeskPreferences(B_READ_ONLY).LoadBool("dateshow");
	float boxHeight = EventMetrics().box;
	float fieldBottom = 3 + EventMetrics().field - 1;
	BRect inset = Bounds().InsetByCopy(4, 4);

	BMessage* reply = new BMessage(MSG_REPLY);
	// The reply goes to the sender of this event. Type 1 is a text message, as in VeskSMWindow.h.
	reply->AddInt32("uinto", int32(event->GetUINFrom()));
	reply->AddInt32("type", 1);

	BBox* sender = new BBox(BRect(inset.left, inset.top, inset.right, inset.top + boxHeight - 1),
		"Sender", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	AddChild(sender);
	float boxWidth = sender->Bounds().Width();
	float split = floorf(boxWidth * 0.6f);
	fSenderName = new BTextControl(BRect(4, 3, split - 2, fieldBottom), "Sender UIN", "Sender:", "",
		nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP);
	fSenderName->SetDivider(label_column("Sender:", 40));
	fSenderName->SetEnabled(false);
	sender->AddChild(fSenderName);
	fSenderNick = new BTextControl(BRect(split + 2, 3, boxWidth - 4, fieldBottom), "Sender Nick",
		"Nick:", "", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fSenderNick->SetDivider(label_column("Nick:", 32));
	fSenderNick->SetEnabled(false);
	sender->AddChild(fSenderNick);

	float top = inset.top + boxHeight + 4;
	if (dateShown) {
		BBox* date = new BBox(BRect(inset.left, top, inset.right, top + boxHeight - 1), "Date",
			B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
		AddChild(date);
		fDate = new BTextControl(BRect(4, 3, date->Bounds().Width() - 4, fieldBottom), "RecDate",
			"Date:", "", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
		fDate->SetDivider(label_column("Date:", 40));
		fDate->SetEnabled(false);
		date->AddChild(fDate);
		top += boxHeight + 4;
	}

	// The base constructor has already placed Close, so its top marks where the text must end.
	BRect rowTop = fClose->Frame();
	BRect textFrame(
		inset.left + 1, top + 1, inset.right - 1 - B_V_SCROLL_BAR_WIDTH, rowTop.top - 5);
	BRect textRect = textFrame.OffsetToCopy(0, 0);
	textRect.right -= 4;
	fText = new BTextView(textFrame, "Text", textRect, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
	fText->MakeEditable(false);
	fText->SetWordWrap(true);
	fScroll = new BScrollView("scroll", fText, B_FOLLOW_ALL, 0, false, true);
	AddChild(fScroll);

	// Only the height counts here: _PlaceButtons sets the width and x. The button must be a child
	// by then, since only children are moved into the row's Tab order.
	fReply = new BButton(BRect(80, rowTop.top, 80 + 72 - 1, rowTop.bottom), "Reply", "Reply", reply,
		B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	AddChild(fReply);
	_PlaceButtons({ fClose, fReply, fNext });

	trace("displaying file = %p\n", static_cast<void*>(event));
	// Must come before the widths are measured, as _ValueWidth uses the text the fields hold.
	_ReadEvent(event, dateShown);

	// The values whole: the sender's name and nickname side by side, and the date.
	float senderRow = _ValueWidth(fSenderName) + 4 + _ValueWidth(fSenderNick);
	// What the nickname's field would need if the name's field kept its present width. Say the
	// name's field has 158 pixels and the nickname's 104, while the values need 200 and 100: the
	// row needs 304, so 142 are asked for here and the view's minimum grows by 38.
	_WidenFor(fSenderNick, senderRow - (fSenderName->Bounds().Width() + 1) - 4);
	if (fDate != nullptr)
		_WidenFor(fDate, _ValueWidth(fDate));
}

VeskViewMessage::~VeskViewMessage()
{
}

void
VeskViewMessage::_ReadEvent(VeskEvent* event, bool dateShown)
{
	if (event->InitCheck() != B_OK) {
		// The file could not be written: show what the event keeps in memory.
		fSenderName->SetText(display_text(event->FromName()).c_str());
		fSenderNick->SetText(display_text(event->Nickname()).c_str());
		const char* text = nullptr;
		event->Message().FindString("msg", &text);
		fText->SetText(display_text(text).c_str());
		return;
	}

	// Reading has to begin at the start, wherever the file position was left. A negative result is
	// the error code itself, and the sender's fields then stay empty.
	off_t position = event->Seek(0, SEEK_SET);
	if (position < 0) {
		fText->SetText(read_error_text(status_t(position)));
		return;
	}
	fSenderName->SetText(read_text_attribute(event, "MAIL:from", 1023).c_str());
	fSenderNick->SetText(read_text_attribute(event, "META:nickname", 31).c_str());

	char body[kBodySize];
	ssize_t read = event->Read(body, sizeof(body));
	// By now the sender's fields are filled, so a failed read puts its error under a known sender.
	if (read < 0) {
		fText->SetText(read_error_text(status_t(read)));
		return;
	}
	// The buffer has no terminator of its own, so the search is bounded by the bytes read. An
	// empty file gives length 0, finds no line break and shows an empty text.
	size_t length = strnlen(body, size_t(read));
	const char* lineBreak = static_cast<const char*>(memchr(body, '\n', length));
	std::string date;
	std::string text;
	if (lineBreak == nullptr) {
		// Not a body this client writes: all of it is the text.
		text = display_text(body, length);
	} else {
		// The first line holds the date after six leading bytes, and two bytes, the line break and
		// one more, part it from the text. In "Date: Mon", an empty line and "Hello", the break is
		// at 9, the date is the 3 bytes from 6 and the text starts at 11. A first line of six
		// bytes or fewer leaves the date empty.
		size_t lineLength = lineBreak - body;
		if (lineLength > 6)
			date = display_text(body + 6, lineLength - 6);
		size_t start = lineLength + 2;
		// The last argument is true when the read filled the buffer, in which case the text may go
		// on in the file.
		if (start < length)
			text = display_text(body + start, length - start, size_t(read) == sizeof(body));
	}
	if (dateShown && fDate != nullptr)
		fDate->SetText(date.c_str());
	fText->SetText(text.c_str());
}

void
VeskViewMessage::AttachedToWindow()
{
	// Before the base call, which copies the window's size: a window too small for this view has
	// to grow first.
	_LimitWindow(Window());
	VeskViewBase::AttachedToWindow();
	char title[256];
	snprintf(title, sizeof(title), "Incoming Message - %s", fSenderNick->Text());
	fWindow->SetTitle(title);
	fWindow->SetDefaultButton(fReply);
	_TargetWindow(fReply);
	// Called directly, so that the sender's row and the text rectangle are set even if attaching
	// changed no size.
	FrameResized(Bounds().Width(), Bounds().Height());
}

void
VeskViewMessage::FrameResized(float width, float height)
{
	VeskViewBase::FrameResized(width, height);
	// The name's field as wide as its value needs, or 60 % of the row; the nickname after it.
	BView* sender = fSenderName->Parent();
	float boxWidth = sender->Bounds().Width();
	// The nickname's need has the last word. In a box 400 wide with a nickname needing 100, a name
	// needing 200 leaves the split at 240, while one needing 300 asks for 306 and is held at 294.
	float split = std::min(std::max(floorf(boxWidth * 0.6f), _ValueWidth(fSenderName) + 6),
		boxWidth - _ValueWidth(fSenderNick) - 6);
	float fieldHeight = fSenderName->Bounds().Height();
	fSenderName->ResizeTo(split - 2 - 4, fieldHeight);
	fSenderNick->MoveTo(split + 2, fSenderNick->Frame().top);
	fSenderNick->ResizeTo(boxWidth - 4 - (split + 2), fieldHeight);
	// The text rectangle does not follow the view's size by itself; without this the lines would
	// go on wrapping at the old width.
	BRect rect = fScroll->Bounds();
	rect.right -= 18;
	fText->SetTextRect(rect);
}
