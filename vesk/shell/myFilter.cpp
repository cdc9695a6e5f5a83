#include "myFilter.h"

#include "PassControl.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <TextView.h>
#include <algorithm>

myFilter::myFilter() :
	BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, B_KEY_DOWN)
{
}

filter_result
myFilter::Filter(BMessage* message, BHandler** target)
{
	int32 modifiers = 0;
	if (message->FindInt32("modifiers", &modifiers) == B_OK && (modifiers & B_COMMAND_KEY) != 0)
		return B_DISPATCH_MESSAGE;

	BTextView* textView = dynamic_cast<BTextView*>(*target);
	PassControl* field =
		textView != nullptr ? dynamic_cast<PassControl*>(textView->Parent()) : nullptr;
	if (field == nullptr)
		return B_DISPATCH_MESSAGE;

	int8 first = 0;
	message->FindInt8("byte", &first);
	uint8 byte = static_cast<uint8>(first);
	switch (byte) {
		case B_BACKSPACE: {
			int32 start = 0;
			int32 end = 0;
			textView->GetSelection(&start, &end);
			// One asterisk stands for one character, so a selection removes that many from the
			// end of the real text, wherever the selected asterisks are.
			for (int32 i = std::max<int32>(1, end - start); i > 0; i--)
				field->PopChar();
			return B_DISPATCH_MESSAGE;
		}
		case B_TAB:
			// To the field, not its text view, so that Tab moves on instead of typing a tab.
			*target = field;
			return B_DISPATCH_MESSAGE;
		case B_ENTER:
		case B_DELETE:
			return B_SKIP_MESSAGE;
		default:
			break;
	}
	if (byte < B_SPACE)
		return B_DISPATCH_MESSAGE;

	field->PushChar(message);
	message->ReplaceInt8("byte", 0, static_cast<int8>('*'));
	while (message->RemoveData("byte", 1) == B_OK) { }
	// The text view reads "byte"; the character itself leaves no trace in the message either.
	if (message->HasString("bytes"))
		message->ReplaceString("bytes", "*");
	if (message->HasInt32("raw_char"))
		message->ReplaceInt32("raw_char", '*');
	return B_DISPATCH_MESSAGE;
}
