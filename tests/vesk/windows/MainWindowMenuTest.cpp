// The main window's menus chosen with the pointer, through the desktop's input path: every item
// sends its command to the application itself, so an item added later arrives without the window
// knowing its code.

#include "WindowScenes.h"

#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MenuWindow.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const uint32 kMsgAddedToVesk = 'tAdV';
const uint32 kMsgAddedToStatus = 'tAdS';

class MainWindowMenuTest : public SceneFixture {
protected:
	void
	SetUp() override
	{
		SetUpAt(1);
		if (IsSkipped())
			return;
		fWindow = new VeskWindow(BRect(100, 100, 250, 300), B_CURRENT_WORKSPACE);
		fWindow->Show();
		ASSERT_TRUE(wait_until([&] { return is_shown(fWindow); }));
		ASSERT_TRUE(fWindow->Lock());
		fBar = dynamic_cast<BMenuBar*>(fWindow->FindView("VeskMenuBar"));
		fField = dynamic_cast<BMenuField*>(fWindow->FindView("VeskStatus"));
		fWindow->Unlock();
		ASSERT_NE(fBar, nullptr);
		ASSERT_NE(fField, nullptr);
	}

	BMenu*
	VeskMenu() const
	{
		return fBar->SubmenuAt(0);
	}

	// A click on the menu's title in the bar, or on the Status field, then one on the item.
	void
	Choose(BMenu* menu, const char* label)
	{
		ASSERT_TRUE(fWindow->Lock());
		BMenuItem* item = menu->FindItem(label);
		BView* opener = menu == VeskMenu() ? static_cast<BView*>(fBar) : fField;
		BRect title = menu == VeskMenu() ? fBar->ItemAt(0)->Frame() : fField->Bounds();
		fWindow->Unlock();
		ASSERT_NE(item, nullptr) << label;
		// Near the left of the title, where the Status field's box starts too.
		ASSERT_TRUE(
			click_view(opener, BPoint(title.left + 12, (title.top + title.bottom) / 2), false));
		BWindow* shown = nullptr;
		ASSERT_TRUE(wait_until([&] {
			return (shown = BPrivate::MenuWindow::WindowOf(menu)) != nullptr;
		})) << label;
		ASSERT_TRUE(shown->Lock());
		BRect frame = item->Frame();
		shown->Unlock();
		ASSERT_TRUE(
			BPrivate::DesktopInput(shown).Click(BPoint(std::floor((frame.left + frame.right) / 2),
				std::floor((frame.top + frame.bottom) / 2))));
		ASSERT_TRUE(wait_until([&] { return BPrivate::MenuWindow::WindowOf(menu) == nullptr; }));
	}

	VeskWindow* fWindow = nullptr;
	BMenuBar* fBar = nullptr;
	BMenuField* fField = nullptr;
};

TEST_F(MainWindowMenuTest, EachMenusItemsReachTheApplication)
{
	const struct {
		bool status;
		const char* label;
		uint32 what;
	} cases[] = {
		{ false, "User Info", MSG_USER_INFO },
		{ false, "Search/Add Contact", MSG_SEARCH_ADD },
		{ true, "Away", MSG_STATUS_AWAY },
		{ true, "Test IT...", MSG_TEST },
	};

	for (const auto& one : cases) {
		Choose(one.status ? fWindow->fStatusMenu : VeskMenu(), one.label);
		EXPECT_TRUE(fApp->Recorder()->WaitFor(one.what)) << one.label;
	}
	// The window went on as it was, with the last status chosen marked.
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fWindow->MarkedStatusItem(), MSG_TEST);
	fWindow->Unlock();
}

// Aimed where the window aims its items, a command nothing else has heard of still arrives: no
// list of codes stands between the menus and the application.
TEST_F(MainWindowMenuTest, AnItemAddedLaterReachesTheApplicationByItsTarget)
{
	ASSERT_TRUE(fWindow->Lock());

	const struct {
		BMenu* menu;
		const char* label;
		uint32 what;
	} cases[] = {
		{ VeskMenu(), "Added to Vesk", kMsgAddedToVesk },
		{ fWindow->fStatusMenu, "Added to Status", kMsgAddedToStatus },
	};

	for (const auto& one : cases) {
		BMenuItem* added = new BMenuItem(one.label, new BMessage(one.what));
		added->SetTarget(one.menu->ItemAt(0)->Messenger());
		one.menu->AddItem(added);
	}
	fWindow->Unlock();

	for (const auto& one : cases) {
		Choose(one.menu, one.label);
		EXPECT_TRUE(fApp->Recorder()->WaitFor(one.what)) << one.label;
	}
}

} // namespace
