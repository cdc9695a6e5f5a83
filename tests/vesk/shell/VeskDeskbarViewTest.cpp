// VeskDeskbarView: brought to life from its archive with its one-item menu, and, as it goes, the
// conversation that takes the first replicant named "VeskDeskbarView" off the Deskbar's shelf.

#include "VeskDeskbarView.h"

#include <AppDefs.h>
#include <Archivable.h>
#include <Bitmap.h>
#include <Deskbar.h>
#include <DeskbarHost.h>
#include <DeskbarWindow.h>
#include <DesktopInput.h>
#include <DesktopTray.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <ReplicantShelf.h>
#include <TrayView.h>
#include <View.h>
#include <WindowDriver.h>
#include <WindowList.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A replicant of another class that may carry any view name.
class NamedReplicant : public BView {
public:
	explicit NamedReplicant(const char* name) :
		BView(BRect(0, 0, 15, 15), name, 0, B_WILL_DRAW)
	{
	}

	explicit NamedReplicant(BMessage* archive) :
		BView(archive)
	{
	}

	static BArchivable*
	Instantiate(BMessage* archive)
	{
		if (!validate_instantiation(archive, "NamedReplicant"))
			return nullptr;
		return new NamedReplicant(archive);
	}

	status_t
	Archive(BMessage* into, bool deep) const override
	{
		into->AddString("add_on", "application/x-vnd.Vesk-test");
		return BView::Archive(into, deep);
	}
};

struct RegisterNamedReplicant {
	RegisterNamedReplicant()
	{
		BPrivate::register_instantiation_func("NamedReplicant", NamedReplicant::Instantiate);
	}
} sRegisterNamedReplicant;

// The names on the shelf with their IDs, in shelf order.
std::vector<std::pair<std::string, int32>>
shelf_contents()
{
	std::vector<std::pair<std::string, int32>> contents;
	BPrivate::DeskbarHost* host = BPrivate::deskbar_host();
	BPrivate::DeskbarWindow* window = host != nullptr ? host->Window() : nullptr;
	if (window == nullptr || !window->Lock())
		return contents;
	BPrivate::ReplicantShelf* shelf = window->Tray()->Shelf();
	for (int32 i = 0; i < shelf->CountReplicants(); i++)
		contents.emplace_back(shelf->ReplicantViewAt(i)->Name(), shelf->ReplicantIDAt(i));
	window->Unlock();
	return contents;
}

class VeskDeskbarViewTest : public ::testing::Test {
protected:
	void
	TearDown() override
	{
		BDeskbar deskbar;
		for (const char* name : { "Other", "VeskDeskbarView" }) {
			while (deskbar.HasItem(name))
				deskbar.RemoveItem(name);
		}
	}

	int32
	Add(const char* name)
	{
		NamedReplicant view(name);
		int32 id = -1;
		EXPECT_EQ(BDeskbar().AddItem(&view, &id), B_OK);
		return id;
	}
};

} // namespace

TEST_F(VeskDeskbarViewTest, ComesToLifeFromItsArchiveWithItsQuitMenu)
{
	std::unique_ptr<VeskDeskbarView> original(new VeskDeskbarView(static_cast<BBitmap*>(nullptr)));
	BMessage archive;
	ASSERT_EQ(original->Archive(&archive, true), B_OK);
	EXPECT_STREQ(archive.GetString("add_on"), "application/x-vnd.Vesk");

	std::unique_ptr<BArchivable> made(instantiate_object(&archive));
	VeskDeskbarView* view = dynamic_cast<VeskDeskbarView*>(made.get());
	ASSERT_NE(view, nullptr);
	EXPECT_STREQ(view->Name(), "VeskDeskbarView");
	BPopUpMenu* menu = view->Menu();
	ASSERT_NE(menu, nullptr);
	EXPECT_STREQ(menu->Name(), "Vesk Deskbar Menu");
	ASSERT_EQ(menu->CountItems(), 1);
	EXPECT_STREQ(menu->ItemAt(0)->Label(), "Quit");
	EXPECT_EQ(menu->ItemAt(0)->Command(), static_cast<uint32>(B_QUIT_REQUESTED));

	BMessage other;
	NamedReplicant("x").Archive(&other, true);
	EXPECT_EQ(VeskDeskbarView::Instantiate(&other), nullptr);
}

// Only the first replicant of that name goes, whatever stands before it; a shelf without one is
// left as it was.
TEST_F(VeskDeskbarViewTest, GoingTakesTheFirstReplicantOfItsNameOffTheShelf)
{
	int32 other = Add("Other");
	int32 first = Add("VeskDeskbarView");
	int32 second = Add("VeskDeskbarView");
	using Contents = std::vector<std::pair<std::string, int32>>;
	ASSERT_EQ(shelf_contents(),
		(Contents {
			{ "Other", other }, { "VeskDeskbarView", first }, { "VeskDeskbarView", second } }));

	delete new VeskDeskbarView(static_cast<BBitmap*>(nullptr));
	EXPECT_EQ(shelf_contents(), (Contents { { "Other", other }, { "VeskDeskbarView", second } }));

	delete new VeskDeskbarView(static_cast<BBitmap*>(nullptr));
	EXPECT_EQ(shelf_contents(), (Contents { { "Other", other } }));
	delete new VeskDeskbarView(static_cast<BBitmap*>(nullptr));
	EXPECT_EQ(shelf_contents(), (Contents { { "Other", other } }));
}

// A VeskDeskbarView living on the shelf goes in the Deskbar's own thread, which cannot answer
// the conversation while it waits: it leaves the shelf alone and the removal does not stall.
TEST_F(VeskDeskbarViewTest, OneOnTheShelfGoesWithoutTheConversation)
{
	int32 other = Add("Other");
	VeskDeskbarView view(static_cast<BBitmap*>(nullptr));
	ASSERT_EQ(BDeskbar().AddItem(&view), B_OK);
	int32 named = Add("VeskDeskbarView");

	// The first "VeskDeskbarView" is the live one; it goes, the replicant after it stays.
	ASSERT_EQ(BDeskbar().RemoveItem("VeskDeskbarView"), B_OK);
	using Contents = std::vector<std::pair<std::string, int32>>;
	EXPECT_EQ(shelf_contents(), (Contents { { "Other", other }, { "VeskDeskbarView", named } }));
}

// A click on it in the tray opens its menu and waits for the choice in the Deskbar's thread;
// "Quit" goes to the view itself, which leaves it (and the Deskbar) as they were.
TEST_F(VeskDeskbarViewTest, ClickOpensItsMenuWhoseQuitGoesToTheViewItself)
{
	VeskDeskbarView view(static_cast<BBitmap*>(nullptr));
	ASSERT_EQ(BDeskbar().AddItem(&view), B_OK);
	ASSERT_TRUE(wait_until([] { return BPrivate::DesktopTray::CountIcons() == 1; }));
	ASSERT_TRUE(BPrivate::DesktopTray::Click(0, B_PRIMARY_MOUSE_BUTTON));

	BWindow* shown = nullptr;
	ASSERT_TRUE(wait_until([&] { return (shown = find_window("Vesk Deskbar Menu")) != nullptr; }));
	ASSERT_TRUE(shown->Lock());
	BMenu* menu = dynamic_cast<BMenu*>(shown->FindView("Vesk Deskbar Menu"));
	ASSERT_NE(menu, nullptr);
	ASSERT_EQ(menu->CountItems(), 1);
	BRect frame = menu->ItemAt(0)->Frame();
	shown->Unlock();
	ASSERT_TRUE(BPrivate::DesktopInput(shown).Click(BPoint(
		std::floor((frame.left + frame.right) / 2), std::floor((frame.top + frame.bottom) / 2))));
	ASSERT_TRUE(wait_until([] { return find_window("Vesk Deskbar Menu") == nullptr; }));

	EXPECT_TRUE(BDeskbar().HasItem("VeskDeskbarView"));
	EXPECT_EQ(BPrivate::DesktopTray::CountIcons(), 1);
}
