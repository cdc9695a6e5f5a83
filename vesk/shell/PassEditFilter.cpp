/*
 * Decides for each message whether the password field's view gets to handle it. The field is found
 * as the parent of the targeted text view, and any other target gets its messages unchanged. A
 * paste is handed to PassControl::PasteText and then skipped, so the view does not insert the
 * clear text itself.
 */
#include "PassEditFilter.h"

#include "PassControl.h"

#include <AppDefs.h>
#include <Clipboard.h>
#include <Message.h>
#include <TextView.h>
#include <TypeConstants.h>
#include <string>

PassEditFilter::PassEditFilter() :
	BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE)
{
}

filter_result
PassEditFilter::Filter(BMessage* message, BHandler** target)
{
	BTextView* textView = dynamic_cast<BTextView*>(*target);
	PassControl* field =
		textView != nullptr ? dynamic_cast<PassControl*>(textView->Parent()) : nullptr;
	if (field == nullptr)
		return B_DISPATCH_MESSAGE;

	switch (message->what) {
		case B_PASTE: {
			std::string text;
			// The clipboard's data may be used only while it is locked, hence the copy. Without a
			// lock or plain text the copy stays empty and PasteText changes nothing.
			if (be_clipboard->Lock()) {
				const void* data = nullptr;
				ssize_t length = 0;
				if (be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &length)
					== B_OK)
					text.assign(static_cast<const char*>(data), size_t(length));
				be_clipboard->Unlock();
			}
			field->PasteText(text.data(), text.size());
			// What was pasted need not stay in this copy's freed memory.
			for (char& byte : text)
				*static_cast<volatile char*>(&byte) = 0;
			return B_SKIP_MESSAGE;
		}
		case B_COPY:
		case B_CUT:
		case B_UNDO:
		case B_REDO:
			return B_SKIP_MESSAGE;
		default:
			return B_DISPATCH_MESSAGE;
	}
}
