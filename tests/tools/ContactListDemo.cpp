// The contact list in a window of its own, for looking at it and clicking it by hand:
//     contact_list_demo UIN
// shows the contacts of that user (a few made up when there are none yet), some of them on line.

#include <Application.h>
#include <Directory.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <VeskList.h>
#include <VeskPreferences.h>
#include <Window.h>
#include <cstdio>
#include <cstdlib>

namespace {

class ContactsWindow : public BWindow {
public:
	ContactsWindow() :
		BWindow(BRect(100, 100, 299, 419), "Contacts", B_TITLED_WINDOW, 0)
	{
		BRect frame = Bounds();
		frame.right -= B_V_SCROLL_BAR_WIDTH;
		fList = new VeskList(frame, "Contacts");
		AddChild(new BScrollView("scroll", fList, B_FOLLOW_ALL, 0, false, true));
		if (fList->Store().CountContacts() == 0)
			_Seed();
		const int32 statuses[] = { 0, 113, 1, 5, 17, 19, 32, 256 };
		for (int32 i = 0; i < fList->Store().CountContacts() && i < 8; i++)
			fList->SetStatus(fList->Store().ContactAt(i)->uin, statuses[i]);
	}

	bool
	QuitRequested() override
	{
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}

private:
	void
	_Seed()
	{
		const char* names[] = { "Ann Example", "Bob Builder", "carol", "Dee Dee", "Eve/Evil",
			"Frank", "Gus", "Hal", "Ivy", "Jo" };
		for (int32 i = 0; i < 10; i++) {
			char name[32];
			snprintf(name, sizeof(name), "%s", names[i]);
			fList->AddContact(name, 2000 + i, "", i % 3 == 0 ? nullptr : "", i != 9);
		}
	}

	VeskList* fList;
};

class DemoApplication : public BApplication {
public:
	DemoApplication() :
		BApplication("application/x-vnd.Vesk-ContactListDemo")
	{
	}

	void
	ReadyToRun() override
	{
		(new ContactsWindow())->Show();
	}
};

} // namespace

int
main(int argc, char** argv)
{
	if (argc != 2 || atol(argv[1]) <= 0) {
		fprintf(stderr, "usage: contact_list_demo UIN\n");
		return 2;
	}
	snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%s", kVeskSettingsRoot, argv[1]);
	create_directory(Vesk_uin_dir, 0700);
	DemoApplication application;
	application.Run();
	return 0;
}
