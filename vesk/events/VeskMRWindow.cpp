#include "VeskMRWindow.h"

#include "Messages.h"
#include "VeskEvent.h"
#include "VeskPreferences.h"
#include "VeskViewAuth.h"
#include "VeskViewBase.h"

#include <Application.h>
#include <Button.h>
#include <EscapeFilter.h>
#include <List.h>
#include <TextView.h>
#include <Trace.h>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

const BPrivate::TraceArea trace("MR:\t");

const rgb_color kViewColour = { 219, 219, 219, 255 };

// The events of the window, the shown one first; one queue for the process, made by the first
// AddEvent and discarded when the window closes. The application adds to it from its own thread
// while the window takes from it, so both go through the lock.
BList* eventQueue = nullptr;
std::mutex sQueueLock;
// The window that takes events, until it begins to close; under the same lock.
VeskMRWindow* sOpenWindow = nullptr;

VeskEvent*
queued_event(int32 index)
{
	std::lock_guard<std::mutex> lock(sQueueLock);
	return eventQueue != nullptr ? static_cast<VeskEvent*>(eventQueue->ItemAt(index)) : nullptr;
}

} // namespace

VeskMRWindow::VeskMRWindow(BRect frame, VeskServer*, uint32 workspaces, bool, VeskEvent* first) :
	BWindow(frame, "Incoming Message", B_TITLED_WINDOW, B_NOT_ZOOMABLE, workspaces),
	fCurrentView(nullptr)
{
	trace("file = %p\n", static_cast<void*>(first));
	{
		std::lock_guard<std::mutex> lock(sQueueLock);
		sOpenWindow = this;
	}
	BRect loaded = VeskPreferences(B_READ_ONLY).winLoad("MR", frame);
	if (Lock()) {
		SetSizeLimits(320, 4096, 180, 4096);
		close_on_escape(this, MSG_MR_CLOSE);
		MoveTo(loaded.LeftTop());
		ResizeTo(loaded.Width(), loaded.Height());
		fCurrentView = first != nullptr ? first->GetView() : nullptr;
		if (fCurrentView != nullptr) {
			fCurrentView->SetViewColor(kViewColour);
			AddChild(fCurrentView);
		}
		Unlock();
	}
	Show();
	if (first != nullptr)
		AddEvent(first);
}

VeskMRWindow::~VeskMRWindow()
{
	// Quit without being asked (the application quitting every window).
	_DiscardQueue(_TakeQueue());
}

bool
VeskMRWindow::AddEvent(VeskEvent* event)
{
	if (event == nullptr)
		return true;
	{
		std::lock_guard<std::mutex> lock(sQueueLock);
		if (sOpenWindow != this)
			return false;
		if (eventQueue == nullptr)
			eventQueue = new BList(20);
		eventQueue->AddItem(event);
		// Posted under the lock: the window cannot be gone before the message is queued.
		PostMessage(MSG_MR_UPDATE);
	}
	return true;
}

bool
VeskMRWindow::ShowEvent(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return false;
	std::lock_guard<std::mutex> lock(sQueueLock);
	if (sOpenWindow != this || eventQueue == nullptr)
		return false;
	for (int32 i = 0; i < eventQueue->CountItems(); i++) {
		VeskEvent* event = static_cast<VeskEvent*>(eventQueue->ItemAt(i));
		if (strcmp(event->Name(), name) != 0)
			continue;
		if (i > 0) {
			eventQueue->RemoveItem(i);
			eventQueue->AddItem(event, 0);
		}
		PostMessage(MSG_MR_UPDATE);
		return true;
	}
	return false;
}

VeskEvent*
VeskMRWindow::CurrentEvent()
{
	return queued_event(0);
}

int32
VeskMRWindow::CountEvents()
{
	std::lock_guard<std::mutex> lock(sQueueLock);
	return eventQueue != nullptr ? eventQueue->CountItems() : 0;
}

void
VeskMRWindow::DisplayView(VeskEvent* event)
{
	if (event == nullptr)
		return;
	if (Lock()) {
		BView* shown = FindView("mainview");
		fCurrentView = event->GetView();
		if (shown != nullptr)
			RemoveChild(shown);
		if (fCurrentView != nullptr) {
			fCurrentView->SetViewColor(kViewColour);
			AddChild(fCurrentView);
		}
		Unlock();
	}
	event->SetRead();
}

void
VeskMRWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_MR_UPDATE:
			_Update();
			break;

		case MSG_MR_NEXT:
			_Next();
			break;

		case MSG_MR_CLOSE:
			PostMessage(B_QUIT_REQUESTED);
			break;

		case MSG_REPLY:
		case MSG_OPEN_URL:
		case MSG_AUTH_GRANT:
		case MSG_AUTH_DENY:
			_Answer(message);
			break;

		default:
			BWindow::MessageReceived(message);
	}
}

void
VeskMRWindow::_Update()
{
	DisplayView(CurrentEvent());
	if (fCurrentView != nullptr) {
		BButton* next = dynamic_cast<BButton*>(fCurrentView->FindView("Next"));
		int32 count = CountEvents();
		if (next != nullptr) {
			if (count <= 1) {
				next->SetEnabled(false);
				next->SetLabel("Read Next");
			} else {
				char label[64];
				snprintf(label, sizeof(label), "Read Next - %lu", (unsigned long)(count - 1));
				next->SetEnabled(true);
				next->SetLabel(label);
			}
			next->ResizeToPreferred();
		}
	}
	trace("UPDATE: finished\n");
}

void
VeskMRWindow::_Next()
{
	VeskEvent* head = nullptr;
	{
		std::lock_guard<std::mutex> lock(sQueueLock);
		if (eventQueue != nullptr && eventQueue->CountItems() > 1)
			head = static_cast<VeskEvent*>(eventQueue->RemoveItem(int32(0)));
	}
	if (head != nullptr) {
		BView* view = head->GetView();
		if (view != nullptr && view->Window() == this)
			RemoveChild(view);
		if (fCurrentView == view)
			fCurrentView = nullptr;
		delete head;
		trace("NEXT: finished\n");
	}
	PostMessage(MSG_MR_UPDATE);
}

void
VeskMRWindow::_Answer(BMessage* message)
{
	bool request = message->what == MSG_AUTH_GRANT || message->what == MSG_AUTH_DENY;
	VeskViewAuth* auth = dynamic_cast<VeskViewAuth*>(fCurrentView);
	if (request) {
		// One answer to a request: a second click queued behind the first is dropped.
		if (auth == nullptr || auth->IsAnswered())
			return;
		auth->Answered();
	}
	if (message->what == MSG_AUTH_DENY) {
		BView* reason = fCurrentView != nullptr ? fCurrentView->FindView("reason") : nullptr;
		BTextView* text = dynamic_cast<BTextView*>(reason);
		if (text != nullptr)
			message->AddString("reason", text->Text());
		else {
			trace("AUTH_DENY: unable to determine reason for denial\n");
			message->AddString("reason", "Vesk could not determine the reason");
		}
	}
	be_app_messenger.SendMessage(message);
	// A request answered is done with, and so is a message replied to when the user chose so:
	// on to the next event, or away with the last.
	if (request
		|| (message->what == MSG_REPLY && VeskPreferences(B_READ_ONLY).LoadBool("replyclose"))) {
		if (CountEvents() > 1)
			_Next();
		else
			PostMessage(B_QUIT_REQUESTED);
	}
}

bool
VeskMRWindow::QuitRequested()
{
	// From here on the application's events go to a new window with a queue of its own.
	BList* queue = _TakeQueue();
	VeskPreferences(B_READ_WRITE).winSave("MR", Frame());
	// Which window closed: a new one may be open already when this arrives.
	BMessage closed(MSG_INCOMING_WINDOW_CLOSED);
	closed.AddPointer("window", this);
	be_app_messenger.SendMessage(&closed);
	if (fCurrentView != nullptr && fCurrentView->Window() == this)
		RemoveChild(fCurrentView);
	fCurrentView = nullptr;
	_DiscardQueue(queue);
	return true;
}

BList*
VeskMRWindow::_TakeQueue()
{
	// The queue and the right to take events go together, so that a window made while this one
	// closes never shares its queue.
	std::lock_guard<std::mutex> lock(sQueueLock);
	if (sOpenWindow != this)
		return nullptr;
	sOpenWindow = nullptr;
	BList* queue = eventQueue;
	eventQueue = nullptr;
	return queue;
}

void
VeskMRWindow::_DiscardQueue(BList* queue)
{
	if (queue == nullptr)
		return;
	for (int32 i = 0; i < queue->CountItems(); i++) {
		VeskEvent* event = static_cast<VeskEvent*>(queue->ItemAt(i));
		BView* view = event->GetView();
		if (view != nullptr && view->Window() == this)
			RemoveChild(view);
		delete event;
	}
	delete queue;
}

void
VeskMRWindow::FrameResized(float width, float height)
{
	if (fCurrentView != nullptr)
		fCurrentView->Invalidate();
	UpdateIfNeeded();
	BWindow::FrameResized(width, height);
}
