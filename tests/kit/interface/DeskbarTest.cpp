// The Deskbar stand-in as applications reach it: BDeskbar adding and removing replicants, and
// scripting messages sent to its signature with the specifiers its replicants are addressed by.

#include "WaitUntil.h"
#include "WindowSync.h"

#include <AppDefs.h>
#include <Archivable.h>
#include <Deskbar.h>
#include <DeskbarHost.h>
#include <DeskbarWindow.h>
#include <DesktopTray.h>
#include <Message.h>
#include <Messenger.h>
#include <ReplicantShelf.h>
#include <TrayView.h>
#include <View.h>
#include <Window.h>
#include <WindowList.h>
#include <atomic>
#include <gtest/gtest.h>

namespace {

const char* kDeskbar = "application/x-vnd.Be-TSKB";
const bigtime_t kTimeout = 5000000;

// A status icon much like an application's: it keeps what it was told and how it was clicked.
class TestIcon : public BView {
public:
	TestIcon(const char* name) :
		BView(BRect(0, 0, 16, 16), name, 0, B_WILL_DRAW)
	{
	}

	TestIcon(BMessage* archive) :
		BView(archive)
	{
	}

	static BArchivable*
	Instantiate(BMessage* archive)
	{
		if (!validate_instantiation(archive, "TestIcon"))
			return nullptr;
		return new TestIcon(archive);
	}

	status_t
	Archive(BMessage* into, bool deep) const override
	{
		into->AddString("add_on", "application/x-vnd.Vesk-deskbar-test");
		return BView::Archive(into, deep);
	}

	void
	MessageReceived(BMessage* message) override
	{
		if (message->what == B_SET_PROPERTY) {
			int32 status;
			if (message->FindInt32("status", &status) == B_OK)
				fStatus = status;
			Invalidate();
			return;
		}
		BView::MessageReceived(message);
	}

	void
	AttachedToWindow() override
	{
		if (Parent() != nullptr)
			SetViewColor(Parent()->ViewColor());
		BView::AttachedToWindow();
	}

	// A square in the middle, red until told status 32, then green; the rest shows the tray.
	void
	Draw(BRect) override
	{
		if (fStatus == 32)
			SetHighColor(0, 255, 0);
		else
			SetHighColor(255, 0, 0);
		FillRect(BRect(4, 4, 12, 12));
	}

	void
	MouseDown(BPoint) override
	{
		BPoint where;
		uint32 buttons = 0;
		GetMouse(&where, &buttons);
		fButtons = buttons;
		fMessageButtons = Window()->CurrentMessage()->GetInt32("buttons", -1);
		if (fWaitForRelease) {
			// As a control does: follow the pointer until the button is up.
			bigtime_t deadline = system_time() + 5000000;
			while (buttons != 0 && system_time() < deadline) {
				snooze(1000);
				GetMouse(&where, &buttons, true);
			}
			fReleased = buttons == 0;
		}
		fClicks++;
	}

	std::atomic<int32> fStatus { -1 };
	std::atomic<uint32> fButtons { 0 };
	std::atomic<int32> fMessageButtons { 0 };
	std::atomic<int32> fClicks { 0 };
	std::atomic<bool> fWaitForRelease { false };
	std::atomic<bool> fReleased { false };
};

struct RegisterTestIcon {
	RegisterTestIcon() { BPrivate::register_instantiation_func("TestIcon", TestIcon::Instantiate); }
} sRegisterTestIcon;

// A view whose class this process cannot build.
class Unregistered : public BView {
public:
	Unregistered() :
		BView(BRect(0, 0, 15, 15), "Unregistered", 0, 0)
	{
	}
};

BMessage
ask(const BMessenger& target, BMessage& request)
{
	BMessage reply;
	EXPECT_EQ(target.SendMessage(&request, &reply, kTimeout, kTimeout), B_OK);
	return reply;
}

class DeskbarShelf : public ::testing::Test {
protected:
	void
	TearDown() override
	{
		BDeskbar deskbar;
		while (deskbar.HasItem("TestIcon"))
			deskbar.RemoveItem("TestIcon");
		while (deskbar.HasItem("Other"))
			deskbar.RemoveItem("Other");
	}

	BPrivate::DeskbarWindow*
	Window()
	{
		BPrivate::DeskbarHost* host = BPrivate::deskbar_host();
		return host != nullptr ? host->Window() : nullptr;
	}

	// The live replicant at index, from inside the Deskbar.
	TestIcon*
	LiveIcon(int32 index)
	{
		BPrivate::DeskbarWindow* window = Window();
		if (window == nullptr || !window->Lock())
			return nullptr;
		TestIcon* icon = dynamic_cast<TestIcon*>(window->Tray()->Shelf()->ReplicantViewAt(index));
		window->Unlock();
		return icon;
	}

	BMessenger
	ShelfMessenger()
	{
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Messenger");
		request.AddSpecifier("Shelf");
		request.AddSpecifier("View", "Status");
		request.AddSpecifier("Window", "Deskbar");
		BMessage reply = ask(BMessenger(kDeskbar), request);
		BMessenger shelf;
		EXPECT_EQ(reply.FindMessenger("result", &shelf), B_OK);
		return shelf;
	}
};

} // namespace

TEST_F(DeskbarShelf, AddItemBringsANewViewToLifeAndRemoveItemTakesItAway)
{
	BDeskbar deskbar;
	EXPECT_TRUE(deskbar.IsRunning());
	TestIcon original("TestIcon");
	int32 id = -1;
	ASSERT_EQ(deskbar.AddItem(&original, &id), B_OK);
	EXPECT_GT(id, 0);
	EXPECT_TRUE(deskbar.HasItem("TestIcon"));
	EXPECT_TRUE(deskbar.HasItem(id));
	EXPECT_EQ(deskbar.CountItems(), 1u);

	TestIcon* live = LiveIcon(0);
	ASSERT_NE(live, nullptr);
	EXPECT_NE(live, &original);
	EXPECT_EQ(live->Window(), Window());

	EXPECT_EQ(deskbar.RemoveItem("TestIcon"), B_OK);
	EXPECT_FALSE(deskbar.HasItem("TestIcon"));
	EXPECT_EQ(deskbar.RemoveItem("TestIcon"), B_NAME_NOT_FOUND);
	EXPECT_EQ(deskbar.RemoveItem(id), B_BAD_VALUE);

	Unregistered stranger;
	EXPECT_EQ(deskbar.AddItem(&stranger), B_BAD_TYPE);
	EXPECT_EQ(deskbar.CountItems(), 0u);
	// The Deskbar's window is not one of the application's: not counted, and not asked to quit
	// when the application asks its windows.
	for (int32 i = 0; BWindow* window = BPrivate::window_at(i); i++)
		EXPECT_NE(window, static_cast<BWindow*>(Window()));
	BPrivate::DeskbarWindow* before = Window();
	EXPECT_TRUE(BPrivate::quit_all_windows(false));
	EXPECT_EQ(Window(), before);
	EXPECT_TRUE(deskbar.IsRunning());
}

// How an application tells its icon the status: through the window, its views, the shelf, the
// replicant by name and at last the replicant's view.
TEST_F(DeskbarShelf, TheReplicantsViewTakesAMessageAddressedByItsName)
{
	BDeskbar deskbar;
	TestIcon other("Other");
	TestIcon icon("TestIcon");
	ASSERT_EQ(deskbar.AddItem(&other), B_OK);
	ASSERT_EQ(deskbar.AddItem(&icon), B_OK);

	BMessage status(B_SET_PROPERTY);
	status.AddInt32("status", 32);
	status.AddSpecifier("View");
	status.AddSpecifier("Replicant", "TestIcon");
	status.AddSpecifier("Shelf");
	status.AddSpecifier("View", (int32)0);
	status.AddSpecifier("View", (int32)0);
	status.AddSpecifier("Window", "Deskbar");
	BMessage reply = ask(BMessenger(kDeskbar), status);
	// The view does not answer; the kit tells the sender so.
	EXPECT_EQ(reply.what, static_cast<uint32>(B_NO_REPLY));
	sync_with(Window());
	EXPECT_EQ(LiveIcon(1)->fStatus, 32);
	EXPECT_EQ(LiveIcon(0)->fStatus, -1);

	BMessage wrong(B_SET_PROPERTY);
	wrong.AddInt32("status", 1);
	wrong.AddSpecifier("View");
	wrong.AddSpecifier("Replicant", "NoSuchIcon");
	wrong.AddSpecifier("Shelf");
	wrong.AddSpecifier("View", (int32)0);
	wrong.AddSpecifier("View", (int32)0);
	wrong.AddSpecifier("Window", "Deskbar");
	reply = ask(BMessenger(kDeskbar), wrong);
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_NAME_NOT_FOUND);
}

// The conversation that finds a replicant by name and deletes it: the shelf's messenger, the
// ID at each index, the name for each ID, then the deletion by ID.
TEST_F(DeskbarShelf, ReplicantsByIndexIdAndNameAndDeletedById)
{
	BDeskbar deskbar;
	TestIcon other("Other");
	TestIcon icon("TestIcon");
	int32 otherId;
	int32 iconId;
	ASSERT_EQ(deskbar.AddItem(&other, &otherId), B_OK);
	ASSERT_EQ(deskbar.AddItem(&icon, &iconId), B_OK);

	BMessenger shelf = ShelfMessenger();
	ASSERT_TRUE(shelf.IsValid());

	std::vector<int32> ids;
	for (int32 index = 0;; index++) {
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("ID");
		request.AddSpecifier("Replicant", index);
		BMessage reply = ask(shelf, request);
		int32 id;
		if (reply.FindInt32("result", &id) != B_OK) {
			EXPECT_EQ(reply.GetInt32("error", B_OK), B_BAD_INDEX);
			break;
		}
		ids.push_back(id);
	}
	EXPECT_EQ(ids, (std::vector<int32> { otherId, iconId }));

	BMessage byId(B_ID_SPECIFIER);
	byId.AddInt32("id", iconId);
	byId.AddString("property", "Replicant");
	BMessage name(B_GET_PROPERTY);
	name.AddSpecifier("Name");
	name.AddSpecifier(&byId);
	BMessage reply = ask(shelf, name);
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	EXPECT_STREQ(reply.GetString("result"), "TestIcon");

	BMessage signature(B_GET_PROPERTY);
	signature.AddSpecifier("Signature");
	signature.AddSpecifier("Replicant", "TestIcon");
	reply = ask(shelf, signature);
	EXPECT_STREQ(reply.GetString("result"), "application/x-vnd.Vesk-deskbar-test");

	BMessage messenger(B_GET_PROPERTY);
	messenger.AddSpecifier("Messenger");
	messenger.AddSpecifier(&byId);
	reply = ask(shelf, messenger);
	BMessenger view;
	ASSERT_EQ(reply.FindMessenger("result", &view), B_OK);
	BMessage tell(B_SET_PROPERTY);
	tell.AddInt32("status", 17);
	view.SendMessage(&tell);
	sync_with(Window());
	EXPECT_EQ(LiveIcon(1)->fStatus, 17) << "the replicant's view itself";

	BMessage remove(B_DELETE_PROPERTY);
	remove.AddSpecifier(&byId);
	reply = ask(shelf, remove);
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	EXPECT_FALSE(deskbar.HasItem("TestIcon"));
	EXPECT_TRUE(deskbar.HasItem("Other"));

	// Gone: its ID no longer names anything.
	reply = ask(shelf, remove);
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_BAD_INDEX);
	reply = ask(shelf, name);
	EXPECT_NE(reply.GetInt32("error", B_OK), B_OK);
	EXPECT_FALSE(reply.HasString("result"));
}

TEST_F(DeskbarShelf, EachReplicantIsATrayIconWhoseClicksReachItAsMouseDowns)
{
	using BPrivate::DesktopTray;
	BDeskbar deskbar;
	TestIcon icon("TestIcon");
	ASSERT_EQ(deskbar.AddItem(&icon), B_OK);
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> pixels;
	ASSERT_TRUE(wait_until([&] {
		return DesktopTray::CountIcons() == 1 && DesktopTray::Image(0, &width, &height, &pixels)
			&& pixels[8 * width + 8] == 0xffff0000u;
	}));
	EXPECT_EQ(width, 17);
	EXPECT_EQ(height, 17);
	EXPECT_EQ(pixels[0] >> 24, 0u) << "the tray shows through around the square";

	TestIcon* live = LiveIcon(0);

	struct Case {
		uint32 buttons;
		const char* why;
	} cases[] = { { B_PRIMARY_MOUSE_BUTTON, "primary" }, { B_SECONDARY_MOUSE_BUTTON, "secondary" },
		{ B_TERTIARY_MOUSE_BUTTON, "middle" } };

	int32 clicks = 0;
	for (const Case& test : cases) {
		ASSERT_TRUE(DesktopTray::Click(0, test.buttons)) << test.why;
		// The click, then the mouse messages it became.
		sync_with(Window());
		sync_with(Window());
		EXPECT_EQ(live->fClicks, ++clicks) << test.why;
		EXPECT_EQ(live->fButtons, test.buttons) << test.why << ": GetMouse";
		EXPECT_EQ(live->fMessageButtons, static_cast<int32>(test.buttons)) << test.why;
	}

	// A replicant that waits in MouseDown for the button to go up sees it go up.
	live->fWaitForRelease = true;
	ASSERT_TRUE(DesktopTray::Click(0, B_PRIMARY_MOUSE_BUTTON));
	sync_with(Window());
	sync_with(Window());
	EXPECT_EQ(live->fClicks, ++clicks);
	EXPECT_EQ(live->fButtons, static_cast<uint32>(B_PRIMARY_MOUSE_BUTTON));
	EXPECT_TRUE(live->fReleased);

	// A new status shows on the icon.
	BMessage status(B_SET_PROPERTY);
	status.AddInt32("status", 32);
	status.AddSpecifier("View");
	status.AddSpecifier("Replicant", "TestIcon");
	status.AddSpecifier("Shelf");
	status.AddSpecifier("View", (int32)0);
	status.AddSpecifier("View", (int32)0);
	status.AddSpecifier("Window", "Deskbar");
	ask(BMessenger(kDeskbar), status);
	EXPECT_TRUE(wait_until([&] {
		return DesktopTray::Image(0, &width, &height, &pixels)
			&& pixels[8 * width + 8] == 0xff00ff00u;
	}));

	// What the replicant works out on the screen (where a pop-up menu goes) is the icon's place.
	ASSERT_TRUE(Window()->Lock());
	BPoint origin = live->ConvertToScreen(BPoint(0, 0));
	Window()->Unlock();
	EXPECT_EQ(origin, DesktopTray::Frame(0).LeftTop());

	ASSERT_EQ(deskbar.RemoveItem("TestIcon"), B_OK);
	EXPECT_TRUE(wait_until([] { return DesktopTray::CountIcons() == 0; }));
}
