// The preferences window through the desktop's input path: saving without changes writes back
// what was loaded (the disabled check boxes too), a first opening shows the defaults, a colour
// picked for "Away" changes only Away, the server field round-trips and refuses what is no
// server address, sound files that cannot be played are refused, and Cancel stores nothing.

#include "VeskPrefWindow.h"

#include "Messages.h"
#include "SoundChoice.h"
#include "StatusTable.h"
#include "VeskPreferences.h"

#include <Alert.h>
#include <Button.h>
#include <CheckBox.h>
#include <ColorControl.h>
#include <RadioButton.h>
#include <RawAttributes.h>
#include <RecordingApplication.h>
#include <TabView.h>
#include <TempSettingsRoot.h>
#include <TextControl.h>
#include <TextView.h>
#include <WindowDriver.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Equal means the same type code and the same bytes, so a value stored again under another type
// counts as changed. It stands outside the unnamed namespace so that std::optional's comparison
// can find it when the cancel test compares whole maps from Stored().
static bool
operator==(const RawAttribute& one, const RawAttribute& other)
{
	return one.type == other.type && one.data == other.data;
}

namespace {

const char* const kTitle = "Preferences";
const uint32 kUser = 4242;

// The saving test flips each of these, and all_keys() builds on them. A boolean missing from this
// list is not checked by the round trip or by the cancel test.
const char* const kBoolKeys[] = { "allworkspaces", "inworkspaces", "alwaysontop", "autohide",
	"snaptoedge", "entertosend", "incomingopen", "replyclose", "autologin", "authorizeadd",
	"hideip", "webaware", "dateshow", "serversend", "enablesounds", "notifications" };

// Every key the window reads and writes, but its frame.
std::vector<std::string>
all_keys()
{
	std::vector<std::string> keys(std::begin(kBoolKeys), std::end(kBoolKeys));
	for (const char* name : SoundNames)
		keys.push_back(std::string("Sound_") + name);
	for (const char* name : ListItemNames)
		keys.push_back(std::string("Color_") + name);
	keys.push_back("Color_ListBackground");
	keys.push_back("server");
	return keys;
}

// The colour's four bytes as they lie in memory, red first: { 48, 123, 193, 255 } gives the bytes
// 48, 123, 193, 255. That is the form StoredData() returns for a colour key, so the two can be
// compared directly.
std::string
colour_bytes(rgb_color colour)
{
	return std::string(reinterpret_cast<const char*>(&colour), 4);
}

// Each test works on a fresh settings root: it may store values through VeskPreferences, opens the
// window, drives it with clicks and keys, then reads the file's raw attributes and the messages
// recorded by the application. The ASSERTs in the helpers end only the helper they are in; the
// test that called it goes on.
class VeskPrefWindowTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		if (!fRoot.Ready(kUser))
			return;
		{
			// The inner block closes the preferences before the window or a test opens them again.
			VeskPreferences prefs(B_READ_WRITE);
			ASSERT_EQ(prefs.InitCheck(), B_OK);
		}
		fFile = fRoot.Settings() + "/Vesk-" + std::to_string(kUser) + "/Vesk-preferences";
		fApp = new RecordingApplication;
	}

	void
	TearDown() override
	{
		// A test that failed early, or did not wait for closing, leaves its window open. It has to
		// go before the application is deleted. Quit() needs the window locked, and the lock gives
		// up after one second so a stuck window cannot hang the run.
		if (BWindow* window = find_window(kTitle)) {
			if (window->LockWithTimeout(1000000) == B_OK)
				window->Quit();
		}
		delete fApp;
	}

	// Each key gets an entry, with an empty optional where nothing is stored. Two snapshots
	// therefore also differ when a key has appeared or vanished.
	std::map<std::string, std::optional<RawAttribute>>
	Stored()
	{
		std::map<std::string, std::optional<RawAttribute>> stored;
		for (const std::string& key : all_keys())
			stored[key] = read_raw_attribute(fFile, key);
		return stored;
	}

	// "(absent)" keeps a missing key apart from a stored empty string, which reads back as a
	// single NUL byte.
	std::string
	StoredData(const std::string& key)
	{
		std::optional<RawAttribute> value = read_raw_attribute(fFile, key);
		return value ? value->data : "(absent)";
	}

	// The window is activated because the typed keys must reach it, and synchronised so that it
	// has caught up before a test looks at it. It deletes itself on closing, so fWindow is valid
	// only until then and the next Open() replaces it.
	void
	Open()
	{
		fWindow = new VeskPrefWindow(BRect(100, 100, 600, 440));
		ASSERT_TRUE(
			wait_until([&] { return find_window(kTitle) == fWindow && is_shown(fWindow); }));
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Activate(true));
		sync_window(fWindow);
	}

	template <typename Kind>
	Kind*
	Find(const char* name)
	{
		// Window locks nest, so this may be called while the test already holds the lock. The
		// result is null if the lock fails, the name is unknown or the view is of another kind.
		if (!fWindow->Lock())
			return nullptr;
		Kind* found = dynamic_cast<Kind*>(fWindow->FindView(name));
		fWindow->Unlock();
		return found;
	}

	void
	ShowTab(int32 index)
	{
		BTabView* tabs = Find<BTabView>("preftabs");
		ASSERT_NE(tabs, nullptr);
		ASSERT_TRUE(fWindow->Lock());
		BRect tab = tabs->TabFrame(index);
		// The click goes through the window's own thread, so the lock must be released before it.
		fWindow->Unlock();
		ASSERT_TRUE(
			click_view(tabs, BPoint(tab.left + tab.Width() / 2, tab.top + tab.Height() / 2)));
	}

	// Replaces the text of a field on the shown tab.
	void
	Retype(const char* field, const char* text)
	{
		BTextControl* control = Find<BTextControl>(field);
		ASSERT_NE(control, nullptr) << field;
		// The click puts the focus in the field and Command-A selects its text, so what is typed
		// next replaces it. The field's tab has to be showing for the click to land.
		ASSERT_TRUE(click_view(control->TextView()));
		ASSERT_TRUE(press_key(fWindow, "a", B_COMMAND_KEY));
		// Empty text types nothing and would leave the selected text in place, so a backspace
		// removes it.
		if (text[0] == '\0')
			ASSERT_TRUE(press_key(fWindow, "\b"));
		else
			ASSERT_TRUE(type_text(fWindow, text));
	}

	void
	Press(const char* button)
	{
		// Save may run an alert: the click does not wait for the window.
		ASSERT_TRUE(click_view(Find<BButton>(button), BPoint(-1, -1), false));
	}

	bool
	Closed()
	{
		return wait_until([&] { return find_window(kTitle) == nullptr; });
	}

	// Only for a save that should succeed: a refused one sends no message and leaves the window
	// open behind an alert.
	void
	SaveAndWait()
	{
		Press("Save");
		ASSERT_TRUE(fApp->Recorder()->WaitFor(MSG_PREFS_CHANGED));
		ASSERT_TRUE(Closed());
	}

	std::string
	MakeSound(const char* name, const std::string& content)
	{
		std::string path = fRoot.Home() + "/" + name;
		EXPECT_TRUE(make_file(path, content));
		return path;
	}

	std::string
	Wave(const char* name)
	{
		// The length is given because the header contains NUL bytes: 4 for "RIFF", 4 for the size,
		// 4 for "WAVE" and 4 for "fmt " make 16. Without it the string would end after the fifth
		// byte.
		return MakeSound(name, std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
	}

	TempSettingsRoot fRoot;
	std::string fFile;
	RecordingApplication* fApp = nullptr;
	VeskPrefWindow* fWindow = nullptr;
};

TEST_F(VeskPrefWindowTest, SavingWithoutChangesWritesBackWhatWasLoaded)
{
	// Every boolean the other way round from its default, the disabled ones too.
	{
		VeskPreferences prefs(B_WRITE_ONLY);
		// Flipping each loaded value means a save that wrote defaults instead of what was loaded
		// would show up in the comparison.
		for (const char* key : kBoolKeys)
			prefs.SaveBool(key, !prefs.LoadBool(key));
		prefs.SaveString("Sound_Incoming Message", Wave("message.wav").c_str());
		prefs.SaveString("Sound_Incoming URL", MakeSound("url.ogg", "OggS\0\x02").c_str());
		prefs.SaveColor("Color_Away", rgb_color { 1, 2, 3, 255 });
		prefs.SaveColor("Color_ListBackground", rgb_color { 200, 210, 220, 255 });
		prefs.SaveString("server", "login.example.net:5190");
	}
	auto before = Stored();
	Open();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(Find<BTextControl>("server")->Text(), "login.example.net:5190");
	EXPECT_FALSE(Find<BCheckBox>("alwaysontop")->IsEnabled());
	EXPECT_EQ(Find<BCheckBox>("alwaysontop")->Value(), B_CONTROL_ON);
	fWindow->Unlock();
	SaveAndWait();

	auto after = Stored();
	for (const std::string& key : all_keys()) {
		SCOPED_TRACE(key);
		if (!before[key]) {
			// A sound or colour never stored is written with what the window showed.
			ASSERT_TRUE(after[key].has_value());
			continue;
		}
		ASSERT_TRUE(after[key].has_value());
		EXPECT_EQ(after[key]->type, before[key]->type);
		EXPECT_EQ(after[key]->data, before[key]->data);
	}
	// The window's frame is not among all_keys(), so it is checked apart. Cancel must leave this
	// same attribute absent.
	EXPECT_TRUE(read_raw_attribute(fFile, "Prefs_Bottom").has_value());
}

TEST_F(VeskPrefWindowTest, AFirstOpeningShowsAndSavesTheDefaults)
{
	Open();
	SaveAndWait();
	for (int32 i = 0; i < kStatusCount; i++)
		EXPECT_EQ(StoredData(std::string("Color_") + ListItemNames[i]),
			colour_bytes(kDefaultStatusColours[i]))
			<< ListItemNames[i];
	EXPECT_EQ(StoredData("Color_ListBackground"), colour_bytes(rgb_color { 255, 255, 255, 255 }));
	// The sound theme's events, and sounds on: a first start makes sounds without files.
	for (int32 i = 0; i < kSoundCount; i++)
		EXPECT_EQ(StoredData(sound_key(i)), default_sound(i) + std::string("\0", 1));
	// The loop above takes its expectation from default_sound() itself; this fixes one entry to a
	// literal name.
	EXPECT_EQ(default_sound(1), std::string("message-new-instant"));
	EXPECT_EQ(StoredData("server"), "(absent)") << "nothing typed, nothing stored";
	EXPECT_EQ(StoredData("enablesounds"), std::string("\x01", 1));
}

TEST_F(VeskPrefWindowTest, NotificationsAreOnUntilTurnedOff)
{
	// Absent (a first start writes no such key): ticked, and saved as on.
	Open();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(Find<BCheckBox>("notifications")->Value(), B_CONTROL_ON);
	fWindow->Unlock();
	SaveAndWait();
	EXPECT_EQ(StoredData("notifications"), std::string("\x01", 1));

	{
		// The second opening starts from a stored "off", so it shows that the tick comes from the
		// default only when the key is absent.
		VeskPreferences prefs(B_WRITE_ONLY);
		ASSERT_EQ(prefs.SaveBool("notifications", false), B_OK);
	}
	Open();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(Find<BCheckBox>("notifications")->Value(), B_CONTROL_OFF);
	fWindow->Unlock();
	SaveAndWait();
	EXPECT_EQ(StoredData("notifications"), std::string("\0", 1));
}

TEST_F(VeskPrefWindowTest, AColourPickedForAwayChangesOnlyAway)
{
	Open();
	ShowTab(3);
	// Away and Not Available start with the same colour, 48, 123, 193. A pick that reached more
	// than the selected status would show on the second button.
	BRadioButton* away = Find<BRadioButton>("Away");
	BRadioButton* notAvailable = Find<BRadioButton>("Not Available");
	BColorControl* picker = Find<BColorControl>("colorpicker");
	ASSERT_NE(away, nullptr);
	ASSERT_NE(picker, nullptr);
	ASSERT_TRUE(click_view(away, BPoint(6, away->Bounds().Height() / 2)));
	ASSERT_TRUE(fWindow->Lock());
	rgb_color shown = picker->ValueAsColor();
	fWindow->Unlock();
	EXPECT_EQ(colour_bytes(rgb_color { shown.red, shown.green, shown.blue, 255 }),
		colour_bytes(rgb_color { 48, 123, 193, 255 }))
		<< "the picker shows Away's colour";

	// A cell near the bottom left of the palette.
	ASSERT_TRUE(click_view(picker, BPoint(9, 40)));
	ASSERT_TRUE(fWindow->Lock());
	rgb_color picked = picker->ValueAsColor();
	// Only red, green and blue come from the picker here; the alpha is set to 255 to match the
	// stored colours.
	picked.alpha = 255;
	EXPECT_EQ(colour_bytes(away->HighColor()), colour_bytes(picked));
	EXPECT_EQ(
		colour_bytes(notAvailable->HighColor()), colour_bytes(rgb_color { 48, 123, 193, 255 }));
	fWindow->Unlock();
	// If the clicked cell held Away's old colour, the checks around this one would pass without
	// any change.
	ASSERT_NE(colour_bytes(picked), colour_bytes(rgb_color { 48, 123, 193, 255 }));

	SaveAndWait();
	EXPECT_EQ(StoredData("Color_Away"), colour_bytes(picked));
	EXPECT_EQ(StoredData("Color_Not Available"), colour_bytes(rgb_color { 48, 123, 193, 255 }));
	EXPECT_EQ(StoredData("Color_ListBackground"), colour_bytes(rgb_color { 255, 255, 255, 255 }));
}

TEST_F(VeskPrefWindowTest, TheServerFieldRoundTripsAndRefusesWhatIsNoAddress)
{
	struct Case {
		const char* typed;
		bool refused;
		const char* host;
		uint16 port;
	};

	const Case cases[] = {
		{ "login.example.net:5190", false, "login.example.net", 5190 },
		{ "10.1.2.3", false, "10.1.2.3", 4000 },
		{ "two words", true, nullptr, 0 },
		{ "host:99999", true, nullptr, 0 },
		{ "host:", true, nullptr, 0 },
		{ "[::1]:4002", false, "::1", 4002 },
		{ "", false, "127.0.0.1", 4000 },
	};
	for (const Case& one : cases) {
		SCOPED_TRACE(one.typed);
		std::string before = StoredData("server");
		size_t saves = fApp->Recorder()->Count(MSG_PREFS_CHANGED);
		Open();
		Retype("server", one.typed);
		Press("Save");
		if (one.refused) {
			ASSERT_TRUE(answer_alert("Not saved"));
			EXPECT_EQ(find_window(kTitle), fWindow);
			EXPECT_EQ(StoredData("server"), before);
			EXPECT_EQ(fApp->Recorder()->Count(MSG_PREFS_CHANGED), saves);
			// A refused save keeps the window open, so it is closed here, locked as Quit()
			// requires. Open() in the next row expects its own window to be the one found under
			// the title.
			ASSERT_TRUE(fWindow->Lock());
			fWindow->Quit();
			continue;
		}
		ASSERT_TRUE(fApp->Recorder()->WaitFor(MSG_PREFS_CHANGED));
		ASSERT_TRUE(Closed());
		char host[64] = "";
		uint16 port = 0;
		{
			VeskPreferences prefs(B_READ_ONLY);
			EXPECT_EQ(prefs.GetServer(host, sizeof(host), &port), B_OK);
		}
		EXPECT_STREQ(host, one.host);
		EXPECT_EQ(port, one.port);

		// Opened again, the field shows what was saved.
		Open();
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_STREQ(Find<BTextControl>("server")->Text(), one.typed);
		fWindow->Quit();
	}
}

TEST_F(VeskPrefWindowTest, SoundFilesThatCannotBePlayedAreRefused)
{
	struct Case {
		const char* what;
		std::string path;
		bool refused;
	};

	// The playable file comes last, because the refused rows expect that nothing has been stored
	// and no message sent so far. "notes.wav" shows that the name alone is not enough: its content
	// is plain text.
	const Case cases[] = {
		{ "missing", fRoot.Home() + "/none.wav", true },
		{ "a directory", fRoot.Home(), true },
		{ "no sound", MakeSound("notes.wav", "just text"), true },
		{ "a WAV file", Wave("ok.wav"), false },
	};
	for (const Case& one : cases) {
		SCOPED_TRACE(one.what);
		Open();
		ShowTab(2);
		Retype("Incoming Message", one.path.c_str());
		Press("Save");
		if (one.refused) {
			ASSERT_TRUE(answer_alert("Not saved"));
			EXPECT_EQ(StoredData("Sound_Incoming Message"), "(absent)");
			EXPECT_EQ(fApp->Recorder()->Count(MSG_PREFS_CHANGED), 0u);
			ASSERT_TRUE(fWindow->Lock());
			fWindow->Quit();
			continue;
		}
		ASSERT_TRUE(fApp->Recorder()->WaitFor(MSG_PREFS_CHANGED));
		EXPECT_EQ(StoredData("Sound_Incoming Message"), one.path + std::string("\0", 1));
	}
}

TEST_F(VeskPrefWindowTest, TheSoundsTabShowsEachChoiceWithAPlayButton)
{
	std::string wave = Wave("ding.wav");
	{
		// Three stored forms are prepared: a path, an empty string and a bare directory. Online
		// Alert is left unstored, so its field has to show its default event.
		VeskPreferences prefs(B_WRITE_ONLY);
		prefs.SaveString("Sound_Incoming Message", wave.c_str());
		prefs.SaveString("Sound_Incoming URL", "");
		// What earlier versions stored for an untouched field.
		prefs.SaveString("Sound_Incoming Chat", "/boot/home/");
	}
	Open();
	ShowTab(2);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(Find<BTextControl>("Incoming Message")->Text(), wave.c_str());
	EXPECT_STREQ(Find<BTextControl>("Incoming URL")->Text(), "(none)");
	EXPECT_STREQ(Find<BTextControl>("Incoming Chat")->Text(), "message-new-instant");
	EXPECT_STREQ(Find<BTextControl>("Online Alert")->Text(), "service-login");
	for (const char* name : SoundNames) {
		BButton* play = Find<BButton>((std::string("Play ") + name).c_str());
		ASSERT_NE(play, nullptr) << name;
		// Beside its field, within the window.
		BTextControl* field = Find<BTextControl>(name);
		EXPECT_GT(play->Frame().left, field->Frame().right) << name;
		// Both edges are converted to screen coordinates, since the button's own bounds and the
		// window's bounds have different origins.
		EXPECT_LE(play->ConvertToScreen(play->Bounds()).right,
			fWindow->ConvertToScreen(fWindow->Bounds()).right)
			<< name;
	}
	fWindow->Unlock();

	// Play tries what the field names now, saved or not: a file that is gone says so.
	Retype("Incoming Message", (fRoot.Home() + "/gone.wav").c_str());
	ASSERT_TRUE(click_view(Find<BButton>("Play Incoming Message"), BPoint(-1, -1), false));
	BWindow* alert = wait_for_window("Play");
	ASSERT_NE(alert, nullptr);
	ASSERT_TRUE(wait_until([&] { return is_shown(alert); }));
	// The alert runs in its own thread, so it is locked while its text is read and unlocked before
	// it is answered.
	ASSERT_TRUE(alert->Lock());
	EXPECT_NE(std::string(static_cast<BAlert*>(alert)->TextView()->Text()).find("does not exist"),
		std::string::npos);
	alert->Unlock();
	ASSERT_TRUE(answer_alert("Play"));

	// "(none)" and an emptied field save as no sound; a theme event is kept as it is.
	Retype("Incoming Message", "");
	Retype("Online Alert", "dialog-warning");
	SaveAndWait();
	// The first sound was emptied by typing, while the URL field was left showing "(none)". Both
	// end as one NUL byte, so the placeholder itself is not stored.
	EXPECT_EQ(StoredData("Sound_Incoming Message"), std::string("\0", 1));
	EXPECT_EQ(StoredData("Sound_Incoming URL"), std::string("\0", 1));
	EXPECT_EQ(StoredData("Sound_Online Alert"), std::string("dialog-warning\0", 15));
}

TEST_F(VeskPrefWindowTest, CancelAfterEditingStoresNothing)
{
	auto before = Stored();
	Open();
	ASSERT_TRUE(click_view(Find<BCheckBox>("autologin"), BPoint(6, 6)));
	Retype("server", "elsewhere.example");
	ASSERT_TRUE(fWindow->Lock());
	// Shows that the click really changed the box; otherwise an unchanged file after Cancel would
	// prove nothing.
	EXPECT_EQ(Find<BCheckBox>("autologin")->Value(), B_CONTROL_OFF);
	fWindow->Unlock();
	Press("Cancel");
	ASSERT_TRUE(Closed());
	EXPECT_EQ(Stored(), before);
	EXPECT_FALSE(read_raw_attribute(fFile, "Prefs_Bottom").has_value());
	EXPECT_EQ(fApp->Recorder()->Count(MSG_PREFS_CHANGED), 0u);
}

} // namespace
