// Windows and views through the real input path: messages posted to a shown window, hooks and
// pixels looked at afterwards.

#include <AppDefs.h>
#include <Message.h>
#include <MessageFilter.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Returns once the looper has handled everything posted to it before.
void
sync_with(BLooper* looper)
{
	std::mutex lock;
	std::condition_variable done;
	bool handled = false;
	struct Marker : BHandler {
		std::mutex* lock;
		std::condition_variable* done;
		bool* handled;
		void MessageReceived(BMessage*) override
		{
			std::lock_guard<std::mutex> guard(*lock);
			*handled = true;
			done->notify_all();
		}
	};
	Marker* marker = new Marker;
	marker->lock = &lock;
	marker->done = &done;
	marker->handled = &handled;
	looper->Lock();
	looper->AddHandler(marker);
	looper->Unlock();
	looper->PostMessage('sync', marker);
	{
		std::unique_lock<std::mutex> guard(lock);
		ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(10), [&] { return handled; }));
	}
	looper->Lock();
	looper->RemoveHandler(marker);
	looper->Unlock();
	delete marker;
}


// Keeps what reached it, for the test to look at.
class ProbeView : public BView {
public:
	ProbeView(BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW) :
		BView(frame, name, resizingMode, flags)
	{
	}

	void Draw(BRect) override
	{
		fDraws++;
		SetHighColor(fFill);
		FillRect(Bounds().InsetByCopy(2, 2));
	}

	void MouseDown(BPoint where) override
	{
		fEvents.push_back("down");
		fWhere = where;
		int32 clicks = 0;
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
		fClicks = clicks;
	}

	void MouseUp(BPoint where) override
	{
		fEvents.push_back("up");
		fWhere = where;
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		fTyped.append(bytes, numBytes);
		BView::KeyDown(bytes, numBytes);
	}

	void MakeFocus(bool focus) override
	{
		BView::MakeFocus(focus);
		fFocusChanges++;
	}

	void FrameResized(float width, float height) override
	{
		fResized = BPoint(width, height);
	}

	int32 fDraws = 0;
	int32 fClicks = 0;
	int32 fFocusChanges = 0;
	std::vector<std::string> fEvents;
	std::string fTyped;
	BPoint fWhere;
	BPoint fResized;
	rgb_color fFill = {200, 0, 0, 255};
};


BMessage
mouse(uint32 what, BPoint where, int32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1)
{
	BMessage message(what);
	message.AddPoint("where", where);
	message.AddInt32("buttons", what == B_MOUSE_UP ? 0 : buttons);
	message.AddInt32("modifiers", 0);
	if (what == B_MOUSE_DOWN)
		message.AddInt32("clicks", clicks);
	return message;
}


BMessage
key(const char* bytes, int32 modifiers = 0)
{
	BMessage message(B_KEY_DOWN);
	message.AddString("bytes", bytes);
	for (const char* byte = bytes; *byte != 0; byte++)
		message.AddInt8("byte", static_cast<int8>(*byte));
	message.AddInt32("key", 0);
	message.AddInt32("raw_char", static_cast<uint8>(bytes[0]));
	message.AddInt32("modifiers", modifiers);
	return message;
}


class WindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new BWindow(BRect(50, 50, 249, 149), "test", B_TITLED_WINDOW, 0);
	}

	void TearDown() override
	{
		if (fWindow->Lock())
			fWindow->Quit();
	}

	void ShowAndWait()
	{
		fWindow->Show();
		sync_with(fWindow);
	}

	void Post(BMessage message)
	{
		ASSERT_EQ(fWindow->PostMessage(&message), B_OK);
		sync_with(fWindow);
	}

	BWindow* fWindow;
};


TEST_F(WindowTest, MouseDownReachesTheViewUnderThePointerInItsCoordinates)
{
	ProbeView* back = new ProbeView(BRect(0, 0, 199, 99), "back");
	ProbeView* front = new ProbeView(BRect(20, 10, 69, 59), "front");
	fWindow->AddChild(back);
	back->AddChild(front);
	ShowAndWait();

	Post(mouse(B_MOUSE_DOWN, BPoint(30, 15), B_PRIMARY_MOUSE_BUTTON, 2));
	// The button is released outside: the view that took the press still gets the release.
	Post(mouse(B_MOUSE_UP, BPoint(150, 90)));
	Post(mouse(B_MOUSE_DOWN, BPoint(100, 80)));

	fWindow->Lock();
	EXPECT_EQ(front->fEvents, (std::vector<std::string>{"down", "up"}));
	EXPECT_EQ(front->fClicks, 2);
	EXPECT_EQ(front->fWhere, BPoint(130, 80));
	EXPECT_EQ(back->fEvents, (std::vector<std::string>{"down"}));
	EXPECT_EQ(back->fWhere, BPoint(100, 80));
	fWindow->Unlock();
}

} // namespace
