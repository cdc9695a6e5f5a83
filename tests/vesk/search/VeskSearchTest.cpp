// The search and results windows through the desktop's input path, against the fake login
// server: the radio buttons' modes, what each kind of search sends, hits becoming rows, adding
// with and without an authorisation request, no hits, and closing without adding.

#include "MessageTypes.h"
#include "Messages.h"
#include "VeskAUWindow.h"
#include "VeskCLWindow.h"
#include "VeskContactInfoWindow.h"
#include "VeskContactItem.h"
#include "VeskContactStore.h"
#include "VeskPacket.h"
#include "VeskPreferences.h"
#include "VeskServer.h"

#include <Alert.h>
#include <Button.h>
#include <FakeLoginServer.h>
#include <ListView.h>
#include <RadioButton.h>
#include <RecordingApplication.h>
#include <ServerBodies.h>
#include <TempSettingsRoot.h>
#include <TextControl.h>
#include <TextView.h>
#include <WindowDriver.h>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const uint32 kMe = 3141;
// Tests find the windows by these exact titles, and TearDown closes leftovers by them, so they
// must match the titles the windows give themselves.
const char* const kSearchTitle = "Search/Add Contact";
const char* const kResultsTitle = "Search Results";

typedef std::vector<uint8> Bytes;

// Each test gets its own settings folder, fake server, application and session. The test thread
// plays the user while the windows run in threads of their own, so whatever is read from a window
// is read under its lock, and the lock is let go before input is sent to it.
class VeskSearchTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		// If the root is not ready, nothing else is made. fApp and fSession stay null, which
		// TearDown copes with.
		if (!fRoot.Ready(kMe))
			return;
		// The application comes before the session, which is handed be_app as it is made.
		fApp = new RecordingApplication;
		fSession = new VeskServer(be_app);
		fSession->Run();
		ASSERT_TRUE(fSession->Connect(FakeLoginServer::Host(), fServer.Port()));
		ASSERT_TRUE(fApp->Recorder()->WaitFor(MSG_CONNECTED));
		fSession->Login(kMe, "pw", 0);
		ASSERT_TRUE(fApp->Recorder()->WaitFor(MSG_LOGIN_OK));
		// The session's own lookup after login; the tests' searches come after it.
		ASSERT_TRUE(fServer.WaitForCommand(CLIENT_SEARCH_UIN, nullptr));
	}

	void
	TearDown() override
	{
		// Windows go before the session, because the search and contact info windows were made
		// with a pointer to it. The list also holds the titles of alerts that a failed test may
		// leave open.
		for (const char* title : { kSearchTitle, kResultsTitle, "ok", "Warning!", "Search", "Add",
				 "Already listed", "Contact Info - Jo Doe" }) {
			// Looked up again after each Quit, since several windows may share a title and a
			// window that has quit must not be touched.
			while (BWindow* window = find_window(title)) {
				// A window waiting on an alert holds its lock: give up rather than hang.
				if (window->LockWithTimeout(1000000) != B_OK)
					break;
				window->Quit();
			}
		}
		// Quit() on a locked looper also deletes it, so there is neither an Unlock nor a delete
		// here. The application goes last, as the session was given a pointer to it.
		if (fSession != nullptr && fSession->Lock())
			fSession->Quit();
		delete fApp;
	}

	void
	OpenSearch()
	{
		// The window deletes itself when it closes, so fSearch is good only until the search is
		// sent; the next OpenSearch sets it anew.
		fSearch = new VeskAUWindow(BRect(400, 27, 650, 227), fSession);
		ASSERT_TRUE(wait_until([&] { return find_window(kSearchTitle) == fSearch; }));
		// The window must be the active one before a test types into it; the sync lets it handle
		// the activation first.
		ASSERT_TRUE(BPrivate::DesktopInput(fSearch).Activate(true));
		sync_window(fSearch);
	}

	// The control of that name and class: the radio button and the field of a mode share
	// their name.
	template <typename Kind>
	Kind*
	Find(BWindow* window, const char* name)
	{
		if (!window->Lock())
			return nullptr;
		Kind* found = nullptr;
		// Searches depth first and stops at the first match. A view with the right name but the
		// wrong class does not end the search: looking for the BTextControl "UIN" passes over the
		// radio button "UIN" and goes on.
		std::function<void(BView*)> visit = [&](BView* view) {
			for (int32 i = 0; found == nullptr && i < view->CountChildren(); i++) {
				BView* child = view->ChildAt(i);
				if (std::strcmp(child->Name(), name) == 0 && dynamic_cast<Kind*>(child))
					found = dynamic_cast<Kind*>(child);
				else
					visit(child);
			}
		};
		for (int32 i = 0; found == nullptr && i < window->CountChildren(); i++)
			visit(window->ChildAt(i));
		window->Unlock();
		// The lock is already released here, so the pointer holds only while the window keeps the
		// view; callers lock again to read its state.
		return found;
	}

	bool
	Enabled(const char* name)
	{
		// Find takes and releases the lock itself, so it runs before the Lock here. A field that
		// is not found also gives false, so only a true result shows that the field is there.
		BTextControl* field = Find<BTextControl>(fSearch, name);
		if (field == nullptr || !fSearch->Lock())
			return false;
		bool enabled = field->IsEnabled();
		fSearch->Unlock();
		return enabled;
	}

	std::string
	FocusName(BWindow* window)
	{
		std::string name;
		if (window->Lock()) {
			// The focus in a text control is on the text view inside it, so the name of the field
			// is that of the focus view's parent. With no focus the result is empty.
			BView* focus = window->CurrentFocus();
			if (focus != nullptr && focus->Parent() != nullptr)
				name = focus->Parent()->Name();
			window->Unlock();
		}
		return name;
	}

	// Starts a search by e-mail through the window and answers it with these hits.
	BWindow*
	SearchWithHits(const std::vector<Bytes>& hits)
	{
		OpenSearch();
		// EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
		// returns void. Callers check the returned window for null instead.
		EXPECT_TRUE(click_view(Find<BRadioButton>(fSearch, "EMAIL")));
		EXPECT_TRUE(type_text(fSearch, "jo@d"));
		EXPECT_TRUE(press_key(fSearch, "\n"));
		ClientDatagram search;
		EXPECT_TRUE(fServer.WaitForCommand(CLIENT_SEARCH_USER, &search));
		// The server's answers must carry the number of the search they belong to. It is taken
		// from the client's own datagram, so Reply can be used only after this.
		fSearchID = search.sequenceHigh;
		BWindow* results = wait_for_window(kResultsTitle);
		EXPECT_NE(results, nullptr);
		for (const Bytes& hit : hits)
			Reply(SERVER_USER_FOUND, hit);
		if (results != nullptr) {
			BListView* list = Find<BListView>(results, "matches");
			// The lock is taken and released on each try, so that the window can add rows in
			// between. With no hits the count of 0 is met at once.
			EXPECT_TRUE(wait_until([&] {
				bool done = false;
				if (results->Lock()) {
					done = list->CountItems() == static_cast<int32>(hits.size());
					results->Unlock();
				}
				return done;
			}));
		}
		return results;
	}

	void
	Reply(uint16 command, const Bytes& body)
	{
		fServer.Send(FakeLoginServer::MakePacket(command, fServer.NextSequence(), body, fSearchID));
	}

	void
	Select(BWindow* results, int32 row)
	{
		BListView* list = Find<BListView>(results, "matches");
		ASSERT_NE(list, nullptr);
		ASSERT_TRUE(results->Lock());
		// The frame is read under the lock, but the click comes after the unlock, since the
		// window's own thread has to handle it. The point is 30 to the right of the row's left
		// edge and halfway down.
		BRect frame = list->ItemFrame(row);
		results->Unlock();
		ASSERT_TRUE(click_view(list, BPoint(frame.left + 30, frame.top + frame.Height() / 2)));
	}

	TempSettingsRoot fRoot;
	FakeLoginServer fServer;
	RecordingApplication* fApp = nullptr;
	VeskServer* fSession = nullptr;
	VeskAUWindow* fSearch = nullptr;
	uint16 fSearchID = 0;
};

TEST_F(VeskSearchTest, EachRadioButtonEnablesTheFieldsOfItsMode)
{
	OpenSearch();

	struct Case {
		const char* radio;
		bool uin, name, email;
		const char* focus;
	};

	// The rows run in order on one window, so each also tests the change from the mode before it:
	// the fourth goes from EMAIL back to UIN. The first row checks the window as it opens, with no
	// button clicked.
	const Case cases[] = {
		{ nullptr, true, false, false, "UIN" },
		{ "NAME", false, true, false, "NICK" },
		{ "EMAIL", false, false, true, "EMAIL" },
		{ "UIN", true, false, false, "UIN" },
		{ "EMAIL", false, false, true, "EMAIL" },
		{ "NAME", false, true, false, "NICK" },
	};
	for (const Case& one : cases) {
		SCOPED_TRACE(one.radio != nullptr ? one.radio : "at start");
		if (one.radio != nullptr) {
			ASSERT_TRUE(click_view(Find<BRadioButton>(fSearch, one.radio)));
		}
		EXPECT_EQ(Enabled("UIN"), one.uin);
		for (const char* field : { "NICK", "FIRST", "LAST" })
			EXPECT_EQ(Enabled(field), one.name) << field;
		EXPECT_EQ(Enabled("EMAIL"), one.email);
		EXPECT_EQ(FocusName(fSearch), one.focus);
	}
}

TEST_F(VeskSearchTest, EachModeSendsItsCriteriaAndClosesTheSearchWindow)
{
	struct Case {
		const char* what;
		const char* radio;
		std::vector<std::pair<const char*, const char*>> typed;
		uint16 command;
		uint32 uin;
		std::vector<std::string> fields;
	};

	// Only the fields of the mode chosen last are sent. In the last case "x" is typed as the nick,
	// then the EMAIL entry switches the mode, and the nick goes out empty. Text that is no number
	// goes out as UIN 0.
	const Case cases[] = {
		{ "by UIN", nullptr, { { "UIN", "555" } }, CLIENT_SEARCH_UIN, 555, {} },
		{ "a UIN that is no number", nullptr, { { "UIN", "abc" } }, CLIENT_SEARCH_UIN, 0, {} },
		{ "by name", "NAME", { { "NICK", "jo" }, { "FIRST", "Jo" }, { "LAST", "Doe" } },
			CLIENT_SEARCH_USER, 0, { "jo", "Jo", "Doe", "" } },
		{ "by e-mail, with names typed before", "NAME", { { "NICK", "x" }, { "EMAIL", "jo@d" } },
			CLIENT_SEARCH_USER, 0, { "", "", "", "jo@d" } },
	};
	for (const Case& one : cases) {
		SCOPED_TRACE(one.what);
		OpenSearch();
		if (one.radio != nullptr) {
			ASSERT_TRUE(click_view(Find<BRadioButton>(fSearch, one.radio)));
		}
		for (auto& [name, text] : one.typed) {
			if (std::strcmp(name, "EMAIL") == 0) {
				ASSERT_TRUE(click_view(Find<BRadioButton>(fSearch, "EMAIL")));
			}
			// The click on the inner text view moves the focus to this field, so that the text
			// typed next lands there.
			ASSERT_TRUE(click_view(Find<BTextControl>(fSearch, name)->TextView()));
			ASSERT_TRUE(type_text(fSearch, text));
		}
		ASSERT_TRUE(click_view(Find<BButton>(fSearch, "search")));

		ClientDatagram search;
		ASSERT_TRUE(fServer.WaitForCommand(one.command, &search));
		if (one.command == CLIENT_SEARCH_UIN) {
			EXPECT_EQ(search.U32(20), one.uin);
		} else {
			// Empty criteria go out as empty strings: a length of 1, the NUL.
			std::vector<std::string> fields;
			// The criteria start at byte 20, each a 16-bit length followed by that many bytes, the
			// NUL included. For the "by name" case "jo" takes 2 + 3 bytes, so the lengths are at
			// 20, 25, 30 and 36.
			size_t offset = 20;
			for (int i = 0; i < 4; i++) {
				size_t length = search.U16(offset);
				ASSERT_GE(length, 1u);
				fields.emplace_back(reinterpret_cast<const char*>(&search.bytes[offset + 2]));
				offset += 2 + length;
			}
			EXPECT_EQ(fields, one.fields);
		}
		EXPECT_TRUE(wait_until([&] { return find_window(kSearchTitle) == nullptr; }));
		BWindow* results = wait_for_window(kResultsTitle);
		ASSERT_NE(results, nullptr);
		ASSERT_TRUE(results->Lock());
		// Quit() closes the window without the question that a close request brings. The search is
		// then ended here, by the number from its datagram, before the next case starts.
		results->Quit();
		fSession->EndSearch(search.sequenceHigh);
	}
}

TEST_F(VeskSearchTest, AHitThatAllowsAddingIsAddedAtOnce)
{
	// The two hits differ in whether they allow adding, so the flag has to come from the selected
	// row and not from the last hit to arrive.
	BWindow* results = SearchWithHits({ user_found_body(555, "jo", "Jo", "Doe", "jo@d", true),
		user_found_body(556, "al", "Al", "Lee", "al@l", false) });
	ASSERT_NE(results, nullptr);
	Select(results, 0);
	// The window waits on the alert that Add brings up and holds its lock meanwhile, so the alert
	// has to be answered before anything else is asked of the window.
	ASSERT_TRUE(click_view(Find<BButton>(results, "Add"), BPoint(-1, -1), false));
	ASSERT_TRUE(answer_alert("ok"));

	ClientDatagram added, contact;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &added));
	EXPECT_EQ(added.U16(24), ICQ_MSG_ADDED);
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ADD_CONTACT, &contact));
	EXPECT_EQ(contact.U32(20), 555u);

	BMessage add;
	ASSERT_TRUE(fApp->Recorder()->WaitFor(MSG_ADD_TO_CONTACT_LIST, &add));
	EXPECT_STREQ(add.FindString("name"), "Jo Doe");
	EXPECT_EQ(add.FindInt32("uin"), 555);
	EXPECT_STREQ(add.FindString("email"), "jo@d");
	EXPECT_STREQ(add.FindString("nick"), "jo");
	EXPECT_TRUE(add.FindBool("auth"));
	EXPECT_TRUE(wait_until([&] { return find_window(kResultsTitle) == nullptr; }));
	// The notice to the added user is itself a CLIENT_NEW_USER_MESSAGE, so a count of one means
	// that no request followed it.
	EXPECT_EQ(fServer.Count(CLIENT_NEW_USER_MESSAGE), 1u) << "no authorisation request";

	// The search was ended: every slot but the one of the session's own lookup (never
	// answered here) can be taken again.
	for (int i = 0; i < kSearchSlots - 1; i++)
		EXPECT_GE(fSession->SearchUIN(1, nullptr), 0) << i;
}

TEST_F(VeskSearchTest, AHitThatNeedsAuthorisationWaitsForAReason)
{
	BWindow* results = SearchWithHits({ user_found_body(557, "nn", "", "", "", false) });
	ASSERT_NE(results, nullptr);
	Select(results, 0);

	// No reason: the alert, and the window stays with the reason field focused.
	ASSERT_TRUE(click_view(Find<BButton>(results, "Add"), BPoint(-1, -1), false));
	ASSERT_TRUE(answer_alert("ok"));
	sync_window(results);
	EXPECT_EQ(find_window(kResultsTitle), results);
	EXPECT_EQ(FocusName(results), "Reason");
	// Nothing signals that a message will not come, so this waits a short while for it and expects
	// the time-out.
	EXPECT_FALSE(fApp->Recorder()->WaitFor(MSG_ADD_TO_CONTACT_LIST, nullptr, 100ms));

	ASSERT_TRUE(type_text(results, "hi there"));
	// The row is still the selected one: Enter presses Add, the default button.
	ASSERT_TRUE(press_key(results, "\n", 0, false));
	ClientDatagram request;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_NEW_USER_MESSAGE, &request));
	EXPECT_EQ(request.U32(20), 557u);
	EXPECT_EQ(request.U16(24), ICQ_MSG_AUTH_REQUEST);
	// The message text starts at byte 28 and its parts are separated by 0xFE, the reason being the
	// last. With no separator at all, rfind gives npos, npos + 1 is 0, and the whole text is
	// compared.
	std::string text(reinterpret_cast<const char*>(&request.bytes[28]));
	EXPECT_EQ(text.substr(text.rfind('\xFE') + 1), "hi there");
	// Unlike the direct way, a request does not put the UIN on the server's contact list.
	EXPECT_EQ(fServer.Count(CLIENT_ADD_CONTACT), 0u);

	BMessage add;
	ASSERT_TRUE(fApp->Recorder()->WaitFor(MSG_ADD_TO_CONTACT_LIST, &add));
	EXPECT_STREQ(add.FindString("name"), " ") << "no first and last name";
	EXPECT_FALSE(add.FindBool("auth"));
	EXPECT_TRUE(wait_until([&] { return find_window(kResultsTitle) == nullptr; }));
}

TEST_F(VeskSearchTest, AddWithoutARowOrForAListedUINSaysSoAndAddsNothing)
{
	// The contact is stored on disk in the folder of kMe before the search, and the inner block
	// ends that store before the results window is opened.
	std::filesystem::create_directories(std::string(fRoot.Settings()) + "/Vesk-3141");
	{
		VeskContactStore contacts;
		contacts.Load();
		char name[] = "Jo Doe";
		ASSERT_EQ(contacts.AddContact(name, 555, "jo@d", "jo", true, nullptr), B_OK);
	}
	BWindow* results = SearchWithHits({ user_found_body(555, "jo", "Jo", "Doe", "jo@d", true) });
	ASSERT_NE(results, nullptr);

	// No row is selected yet, which brings the alert titled "Add". The same button with the listed
	// contact's row selected brings "Already listed".
	ASSERT_TRUE(click_view(Find<BButton>(results, "Add"), BPoint(-1, -1), false));
	ASSERT_TRUE(answer_alert("Add"));
	Select(results, 0);
	ASSERT_TRUE(click_view(Find<BButton>(results, "Add"), BPoint(-1, -1), false));
	BWindow* listed = wait_for_window("Already listed");
	ASSERT_NE(listed, nullptr);
	// A window can be found by its title before it is on screen, so its text is read only once it
	// is shown.
	ASSERT_TRUE(wait_until([&] { return is_shown(listed); }));
	ASSERT_TRUE(listed->Lock());
	EXPECT_STREQ(static_cast<BAlert*>(listed)->TextView()->Text(),
		"jo (555) is already in your contact list.");
	listed->Unlock();
	ASSERT_TRUE(answer_alert("Already listed"));

	// The window stays for another choice; nothing went to the server or the list.
	sync_window(results);
	EXPECT_EQ(find_window(kResultsTitle), results);
	EXPECT_FALSE(fApp->Recorder()->WaitFor(MSG_ADD_TO_CONTACT_LIST, nullptr, 50ms));
	EXPECT_EQ(fServer.Count(CLIENT_ADD_CONTACT), 0u);
	EXPECT_EQ(fServer.Count(CLIENT_NEW_USER_MESSAGE), 0u);
	// A new store reads the folder again. One contact means that the one stored at the start is
	// still alone.
	VeskContactStore contacts;
	EXPECT_EQ(contacts.Load(), 1);
}

TEST_F(VeskSearchTest, ContactInfoShowsTheServersDetailsReadOnly)
{
	struct Case {
		bool found;
		const char* status;
		const char* nick;
		const char* auth;
	} const kCases[] = {
		{ true, "Details from the server.", "jo", "Required" },
		{ false, "The server has no details for this user.", "", "" },
	};

	for (const Case& one : kCases) {
		SCOPED_TRACE(one.status);
		VeskContactInfoWindow* info =
			new VeskContactInfoWindow(BRect(100, 100, 420, 330), fSession, 555, "Jo Doe");
		ClientDatagram search;
		ASSERT_TRUE(fServer.WaitForCommand(CLIENT_SEARCH_UIN, &search));
		EXPECT_EQ(search.U32(20), 555u);
		fSearchID = search.sequenceHigh;
		if (one.found)
			Reply(SERVER_USER_FOUND, user_found_body(555, "jo", "Jo", "Doe", "jo@d", false));
		else
			Reply(SERVER_SEARCH_DONE, {});
		// The status text changes once the answer has been handled, so after this wait the fields
		// hold their final values. The UIN is there in both cases, since the window was made with
		// it.
		ASSERT_TRUE(wait_until([&] {
			if (!info->Lock())
				return false;
			bool done = std::strcmp(info->StatusText(), one.status) == 0;
			info->Unlock();
			return done;
		}));
		ASSERT_TRUE(info->Lock());
		EXPECT_STREQ(info->Title(), "Contact Info - Jo Doe");
		EXPECT_STREQ(info->FieldText("uin"), "555");
		EXPECT_STREQ(info->FieldText("nick"), one.nick);
		EXPECT_STREQ(info->FieldText("auth"), one.auth);
		BTextControl* email = dynamic_cast<BTextControl*>(info->FindView("email"));
		ASSERT_NE(email, nullptr);
		EXPECT_FALSE(email->TextView()->IsEditable());
		info->Unlock();
		// Typing into a field changes nothing; Enter is Close.
		ASSERT_TRUE(click_view(email->TextView()));
		ASSERT_TRUE(type_text(info, "x"));
		ASSERT_TRUE(info->Lock());
		// The field is compared with what the server sent, or with the empty string when there
		// were no details; the typed "x" must not show in either case.
		EXPECT_STREQ(info->FieldText("email"), one.found ? "jo@d" : "");
		info->Unlock();
		ASSERT_TRUE(press_key(info, "\n", 0, false));
		EXPECT_TRUE(wait_until([&] { return find_window("Contact Info - Jo Doe") == nullptr; }));
	}
	// Both searches were ended: every slot but the session's own lookup's is free.
	for (int i = 0; i < kSearchSlots - 1; i++)
		EXPECT_GE(fSession->SearchUIN(1, nullptr), 0) << i;
}

TEST_F(VeskSearchTest, NoHitsSaysSoAndClosesTheResults)
{
	// The helper returns with an empty list while the search is still open. Only the
	// SERVER_SEARCH_DONE that follows tells the window that no hit will come.
	BWindow* results = SearchWithHits({});
	ASSERT_NE(results, nullptr);
	Reply(SERVER_SEARCH_DONE, {});
	ASSERT_TRUE(answer_alert("Search"));
	EXPECT_TRUE(wait_until([&] { return find_window(kResultsTitle) == nullptr; }));
	EXPECT_FALSE(fApp->Recorder()->WaitFor(MSG_ADD_TO_CONTACT_LIST, nullptr, 50ms));
}

TEST_F(VeskSearchTest, ClosingAsksAndNoKeepsTheRows)
{
	BWindow* results = SearchWithHits({ user_found_body(555, "jo", "Jo", "Doe", "jo@d", true) });
	ASSERT_NE(results, nullptr);

	// "No" is the alert's default button.
	ASSERT_TRUE(BPrivate::DesktopInput(results).Close());
	ASSERT_TRUE(answer_alert("Warning!"));
	sync_window(results);
	EXPECT_EQ(find_window(kResultsTitle), results);
	// The pointer is used again below for the second row, which is allowed because "No" keeps this
	// same window and its list.
	BListView* list = Find<BListView>(results, "matches");
	ASSERT_TRUE(results->Lock());
	EXPECT_EQ(list->CountItems(), 1);
	results->Unlock();

	// A hit still arrives: the search goes on.
	Reply(SERVER_USER_FOUND, user_found_body(558, "x", "", "", "", true));
	EXPECT_TRUE(wait_until([&] {
		bool two = false;
		if (results->Lock()) {
			two = list->CountItems() == 2;
			results->Unlock();
		}
		return two;
	}));

	// "Cancel" asks the same; "Yes" closes.
	ASSERT_TRUE(click_view(Find<BButton>(results, "Cancel"), BPoint(-1, -1), false));
	BWindow* window = wait_for_window("Warning!");
	ASSERT_NE(window, nullptr);
	// Listed while its maker still builds it: its lock is free once it runs.
	ASSERT_TRUE(window->Lock());
	BAlert* alert = dynamic_cast<BAlert*>(window);
	// The first button is "Yes". answer_alert has just pressed the default, "No", so this one has
	// to be clicked itself. It stays null if the window is no alert, and the check after the
	// unlock catches that.
	BButton* yes = alert != nullptr ? alert->ButtonAt(0) : nullptr;
	window->Unlock();
	ASSERT_NE(yes, nullptr);
	ASSERT_TRUE(click_view(yes, BPoint(-1, -1), false));
	EXPECT_TRUE(wait_until([&] { return find_window(kResultsTitle) == nullptr; }));
	EXPECT_FALSE(fApp->Recorder()->WaitFor(MSG_ADD_TO_CONTACT_LIST, nullptr, 50ms));
}

} // namespace
