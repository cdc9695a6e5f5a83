/*
 * Fills its area and draws a line of blanks, and carries itself through the replicant round trip.
 * Archive adds the class name and the add-on signature to what BView stores, and Instantiate
 * checks that class name before building a view through the archive constructor. The text line is
 * not archived, so both constructors have to fill it.
 */
#include "VeskView.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Message.h>
#include <cstring>

VeskView::VeskView(BRect frame, const char* name) :
	BView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW)
{
	std::memset(fTextLine, ' ', sizeof(fTextLine));
}

VeskView::VeskView(BMessage* archive) :
	BView(archive)
{
	std::memset(fTextLine, ' ', sizeof(fTextLine));
}

BArchivable*
VeskView::Instantiate(BMessage* archive)
{
	// A mismatched class name yields null instead of a view.
	if (!validate_instantiation(archive, "VeskView"))
		return nullptr;
	return new VeskView(archive);
}

status_t
VeskView::Archive(BMessage* into, bool deep) const
{
	BView::Archive(into, deep);
	into->AddString("class", "VeskView");
	into->AddString("add_on", "application/x-vnd.Vesk");
	return B_OK;
}

void
VeskView::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		default:
			BView::MessageReceived(message);
			break;
	}
}

void
VeskView::Draw(BRect updateRect)
{
	FillRect(updateRect);
	SetViewColor(235, 235, 235, 255);
	font_height height;
	GetFontHeight(&height);
	DrawString(fTextLine, sizeof(fTextLine), BPoint(4, updateRect.bottom - height.descent));
	BView::Draw(updateRect);
}

bool
VeskView::QuitRequested()
{
	return true;
}

void
VeskView::AboutRequested()
{
	BAlert* alert = new BAlert(
		"", "Vesk - Replicated!", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
}

void
VeskView::Print(const char*)
{
}
