#include "Alert.h"

#include <AlertView.h>
#include <Button.h>
#include <Invoker.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Screen.h>
#include <TextView.h>
#include <algorithm>
#include <cmath>
#include <cstring>

static const uint32 kAlertButton = 'ALTB';
static const float kTextWidth = 260;
static const float kMargin = 10;
static const float kButtonSpacing = 8;
// How often a window that waits for an alert in its own thread redraws.
static const bigtime_t kCallerUpdateInterval = 50000;

struct BAlert::Waiter {
	sem_id semaphore;
	int32 result;
	// Set when the alert was deleted under its waiter (quit from elsewhere, a forced quit).
	bool alertGone;
};

BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2,
	const char* button3, button_width width, alert_type type) :
	BWindow(BRect(100, 100, 400, 200), title != nullptr ? title : "", B_MODAL_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_MINIMIZABLE),
	fType(type),
	fTextView(nullptr),
	fButtons { nullptr, nullptr, nullptr },
	fShortcuts { 0, 0, 0 },
	fButtonCount(0),
	fInvoker(nullptr),
	fWaiter(nullptr)
{
	const char* labels[3] = { button1, button2, button3 };
	for (int32 i = 0; i < 3 && labels[i] != nullptr; i++) {
		BMessage* message = new BMessage(kAlertButton);
		message->AddInt32("which", i);
		fButtons[i] = new BButton(
			BRect(0, 0, 74, 20), labels[i], labels[i], message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		fButtonCount++;
	}
	_Layout(text, width);
}

BAlert::~BAlert()
{
	// Whoever waits in Go() hears -1 and must not touch the alert any more.
	if (fWaiter != nullptr) {
		Waiter* waiter = fWaiter;
		fWaiter = nullptr;
		waiter->result = -1;
		waiter->alertGone = true;
		release_sem(waiter->semaphore);
	}
	delete fInvoker;
}

void
BAlert::_Layout(const char* text, button_width width)
{
	BPrivate::AlertView* panel = new BPrivate::AlertView(Bounds(), fType);
	AddChild(panel);

	// The text view is placed once the window has its final size: made earlier and following
	// the window's edges, a short text's view would shrink with the window to a few pixels.
	float textLeft = BPrivate::AlertView::TextLeft(fType);
	fTextView = new BTextView(BRect(textLeft, 6, textLeft + kTextWidth - 1, 20), "_tv_",
		BRect(0, 0, kTextWidth - 1, 14), B_FOLLOW_ALL, B_WILL_DRAW);
	fTextView->MakeEditable(false);
	fTextView->MakeSelectable(false);
	fTextView->SetWordWrap(true);
	fTextView->SetViewColor(panel->ViewColor());
	fTextView->SetText(text);
	float textHeight = fTextView->TextHeight(0, fTextView->CountLines() - 1);

	// The last button is the default one: it gets Enter and the heavier ring.
	if (fButtonCount > 0)
		fButtons[fButtonCount - 1]->MakeDefault(true);

	float widths[3] = { 0, 0, 0 };
	float buttonHeight = 0;
	float widest = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		float preferredWidth, preferredHeight;
		fButtons[i]->GetPreferredSize(&preferredWidth, &preferredHeight);
		if (width == B_WIDTH_FROM_LABEL) {
			float extra = fButtons[i]->IsDefault() ? 4 : 0;
			preferredWidth = ceilf(fButtons[i]->StringWidth(fButtons[i]->Label())) + 20 + extra;
		}
		widths[i] = preferredWidth;
		widest = std::max(widest, preferredWidth);
		buttonHeight = std::max(buttonHeight, preferredHeight);
	}
	float buttonsWidth = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		if (width == B_WIDTH_FROM_WIDEST)
			widths[i] = widest;
		buttonsWidth += widths[i] + (i > 0 ? kButtonSpacing : 0);
	}

	float windowWidth = std::max(textLeft + kTextWidth + kMargin,
		BPrivate::AlertView::StripeWidth(fType) + kMargin + buttonsWidth + kMargin);
	float windowHeight = 6 + std::max(textHeight, 32.0f) + 12 + buttonHeight + kMargin;
	ResizeTo(windowWidth - 1, windowHeight - 1);

	fTextView->ResizeTo(kTextWidth - 1, textHeight - 1);
	fTextView->SetTextRect(BRect(0, 0, kTextWidth - 1, textHeight - 1));
	panel->AddChild(fTextView);

	// Buttons right-aligned in the bottom row, in their given order.
	float right = windowWidth - kMargin;
	float bottom = windowHeight - kMargin;
	for (int32 i = fButtonCount - 1; i >= 0; i--) {
		float height = buttonHeight;
		fButtons[i]->ResizeTo(widths[i] - 1, height - 1);
		fButtons[i]->MoveTo(right - widths[i], bottom - height);
		fButtons[i]->SetTarget(this);
		right -= widths[i] + kButtonSpacing;
	}
	// Added from left to right, so Tab goes the way the row reads; the keyboard starts on the
	// default button, the answer Enter gives.
	for (int32 i = 0; i < fButtonCount; i++)
		panel->AddChild(fButtons[i]);
	if (fButtonCount > 0)
		fButtons[fButtonCount - 1]->MakeFocus(true);

	// A third of the way down the screen, centred across it.
	BRect screen = BScreen().Frame();
	MoveTo(floorf(screen.left + (screen.Width() - windowWidth) / 2),
		floorf(screen.top + (screen.Height() - windowHeight) / 3));
}

BButton*
BAlert::ButtonAt(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return nullptr;
	return fButtons[index];
}

void
BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < fButtonCount)
		fShortcuts[index] = key;
}

char
BAlert::Shortcut(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return 0;
	return fShortcuts[index];
}

void
BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN) {
		int8 byte = 0;
		const char* bytes = nullptr;
		if (message->FindInt8("byte", &byte) != B_OK && message->FindString("bytes", &bytes) == B_OK
			&& bytes != nullptr)
			byte = bytes[0];
		int32 modifiers = 0;
		message->FindInt32("modifiers", &modifiers);
		for (int32 i = 0; byte != 0 && i < fButtonCount; i++) {
			if (fShortcuts[i] == (char)byte && (modifiers & B_COMMAND_KEY) == 0) {
				if (fButtons[i]->IsEnabled())
					fButtons[i]->Invoke();
				return;
			}
		}
	}
	BWindow::DispatchMessage(message, handler);
}

void
BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kAlertButton) {
		int32 which = -1;
		if (message->FindInt32("which", &which) == B_OK)
			_Answer(which);
		return;
	}
	BWindow::MessageReceived(message);
}

void
BAlert::_Answer(int32 index)
{
	if (fWaiter != nullptr) {
		Waiter* waiter = fWaiter;
		// Answered once: later clicks still queued find nobody waiting.
		fWaiter = nullptr;
		waiter->result = index;
		Hide();
		release_sem(waiter->semaphore);
		return;
	}
	if (fInvoker != nullptr) {
		BMessage* model = fInvoker->Message();
		BMessage copy(model != nullptr ? *model : BMessage(B_CONTROL_INVOKED));
		copy.AddInt32("which", index);
		fInvoker->Invoke(&copy);
		delete fInvoker;
		fInvoker = nullptr;
	}
	PostMessage(B_QUIT_REQUESTED);
}

bool
BAlert::QuitRequested()
{
	// Go() owns a waited-for alert and deletes it; a request to close answers it instead.
	if (fWaiter != nullptr) {
		_Answer(-1);
		return false;
	}
	return true;
}

int32
BAlert::Go()
{
	Waiter waiter { create_sem(0, "alert"), -1, false };
	if (waiter.semaphore < 0) {
		Lock();
		Quit();
		return -1;
	}
	// The alert may be deleted while we wait (a forced quit of every window): from then on it is
	// reached only through its messenger.
	BMessenger self(nullptr, this);
	// The caller window, if any, must keep drawing: it holds its own lock while it waits here.
	BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
	Lock();
	fWaiter = &waiter;
	Unlock();
	Show();

	while (true) {
		bigtime_t timeout = caller != nullptr ? kCallerUpdateInterval : B_INFINITE_TIMEOUT;
		status_t status = acquire_sem_etc(waiter.semaphore, 1, B_RELATIVE_TIMEOUT, timeout);
		if (status == B_OK)
			break;
		if (status == B_TIMED_OUT || status == B_INTERRUPTED) {
			if (caller != nullptr)
				caller->UpdateIfNeeded();
			continue;
		}
		// The semaphore went away: nobody will answer any more.
		break;
	}
	delete_sem(waiter.semaphore);
	if (waiter.alertGone)
		return -1;

	if (self.LockTarget()) {
		fWaiter = nullptr;
		Quit();
	}
	return waiter.result;
}

status_t
BAlert::Go(BInvoker* invoker)
{
	fInvoker = invoker;
	Show();
	return B_OK;
}
