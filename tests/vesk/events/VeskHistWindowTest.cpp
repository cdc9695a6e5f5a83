// The contact history through real input: what the rows show and how the check boxes change
// them, deleting with its confirmations, and what reopening restores.

#include "VeskHistWindow.h"

#include "EventWindowFixture.h"
#include "Messages.h"
#include "VeskHistListItem.h"
#include "VeskHistoryExporter.h"
#include "VeskHistoryList.h"
#include "VeskSMWindow.h"
#include "WindowDriver.h"

#include <Alert.h>
#include <Button.h>
#include <CheckBox.h>
#include <DesktopClipboard.h>
#include <DesktopPicture.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TextView.h>
#include <WindowDriver.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

const BRect kDefaultFrame(100, 100, 499, 299);

class VeskHistWindowTest : public EventWindowFixture {
protected:
	// A stored event of Ann's, its time set to when.
	std::string
	Store(int32 type, bool incoming, int32 when, const char* text)
	{
		BMessage message = Received(type, kAnn, "");
		if (!incoming) {
			message.ReplaceBool("incoming", false);
			message.ReplaceInt32("uinfrom", int32(kUser));
			message.ReplaceInt32("uinto", int32(kAnn));
			message.ReplaceString("nickfrom", "me");
		}
		switch (type) {
			case ICQ_MSG_TEXT:
				message.AddString("msg", text);
				break;
			case ICQ_MSG_URL:
				message.AddString("url", text);
				message.AddString("desc", "a page");
				break;
			case ICQ_MSG_AUTH_REQUEST:
				message.AddString("first", "Ann");
				message.AddString("last", "Example");
				message.AddString("email", "ann@example.org");
				message.AddString("reason", text);
				break;
		}
		VeskEvent event(&message);
		EXPECT_EQ(event.WriteStatus(), B_OK);
		std::string path = EventPath(kAnn, &event);
		std::string time(reinterpret_cast<const char*>(&when), sizeof(when));
		if (type == ICQ_MSG_TEXT)
			EXPECT_TRUE(write_raw_attribute(path, "MAIL:when", "TIME", time));
		else {
			// URL and request rows take the file's status-change time; it is now for all of
			// them, so these are ordered by the file's own times in the tests that need it.
		}
		return path;
	}

	// Messages "message <i>" and the tail from the contact, at times 5000 + i, written straight
	// as files.
	bool
	StoreMessages(uint32 contact, int count, const std::string& tail = "")
	{
		std::string directory = fUserDir + "/" + std::to_string(contact);
		std::filesystem::create_directories(directory);
		for (int i = 0; i < count; i++) {
			std::string path = directory + "/Vesk-" + std::to_string(5000 + i);
			std::string body =
				"Date: x\n\nmessage " + std::to_string(i) + tail + std::string(1, '\0');
			int32 when = 5000 + i;
			if (!make_file(path, body) || !write_raw_string(path, "BEOS:TYPE", "text/x-email")
				|| !write_raw_attribute(path, "MAIL:when", "TIME",
					std::string(reinterpret_cast<const char*>(&when), sizeof(when))))
				return false;
		}
		return true;
	}

	VeskHistWindow*
	Open(uint32 uin = kAnn)
	{
		fWindow = new VeskHistWindow(kDefaultFrame, nullptr, B_CURRENT_WORKSPACE, false, uin);
		Sync(fWindow);
		return fWindow;
	}

	VeskHistoryList*
	List()
	{
		return fWindow->List();
	}

	std::vector<std::string>
	RowTexts()
	{
		return Locked(fWindow, [this] {
			std::vector<std::string> texts;
			for (int32 i = 0; i < List()->CountItems(); i++)
				texts.push_back(static_cast<VeskHistListItem*>(List()->ItemAt(i))->Text());
			return texts;
		});
	}

	float
	RowHeight(int32 index)
	{
		return Locked(fWindow, [this, index] { return List()->ItemAt(index)->Height(); });
	}

	float
	LineHeight()
	{
		return Locked(fWindow, [this] {
			font_height height;
			List()->GetFontHeight(&height);
			return height.ascent + height.descent + height.leading + 1;
		});
	}

	int32
	IndexOfText(const std::string& start)
	{
		auto texts = RowTexts();
		for (size_t i = 0; i < texts.size(); i++) {
			if (texts[i].rfind(start, 0) == 0)
				return int32(i);
		}
		return -1;
	}

	bool
	Ticked(const char* name)
	{
		return Locked(fWindow, [this, name] {
			BCheckBox* box = dynamic_cast<BCheckBox*>(fWindow->FindView(name));
			return box != nullptr && box->Value() == B_CONTROL_ON;
		});
	}

	// A click on a row; with shift the selection is extended to it.
	void
	ClickRow(int32 index, uint32 modifiers = 0)
	{
		Sync(fWindow);
		fWindow->Lock();
		BRect frame = List()->ItemFrame(index);
		BPoint point = fWindow->ConvertFromScreen(
			List()->ConvertToScreen(BPoint(frame.left + 40, frame.top + 4)));
		fWindow->Unlock();
		ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Click(point, modifiers));
		Sync(fWindow);
	}

	// The alert with that title, once it is up: its text, and a click on the button.
	void
	Answer(const char* title, const char* text, int32 button)
	{
		BWindow* window = WaitForWindow(title);
		ASSERT_NE(window, nullptr) << title;
		BAlert* alert = dynamic_cast<BAlert*>(window);
		ASSERT_NE(alert, nullptr);
		alert->Lock();
		std::string shown = alert->TextView()->Text();
		BRect frame = alert->ButtonAt(button)->Frame();
		alert->Unlock();
		EXPECT_EQ(shown, text);
		ASSERT_TRUE(BPrivate::DesktopInput(alert).Click(frame.LeftTop() + BPoint(5, 5)));
	}

	// Whether an alert of that title is up.
	bool
	AlertShown(const char* title)
	{
		return WaitForWindow(title, 0) != nullptr;
	}

	VeskHistWindow* fWindow = nullptr;
};

} // namespace

TEST_F(VeskHistWindowTest, RowsShowEveryKindOfEventAndTheCheckBoxesChangeThem)
{
	Store(ICQ_MSG_TEXT, true, 1000, "first line\n\nthird line");
	Store(ICQ_MSG_TEXT, false, 3000, "sent later");
	Store(ICQ_MSG_AUTH_REQUEST, true, 0, "please");
	Store(ICQ_MSG_URL, true, 0, "http://example.org/");
	Open();
	ASSERT_EQ(List()->CountItems(), 4);
	// Newest first: the URL and the request are stamped now, long after the two messages.
	auto texts = RowTexts();
	EXPECT_EQ(texts[2], "sent later");
	EXPECT_EQ(texts[3], "first line\n\nthird line");
	int32 url = IndexOfText("http://");
	ASSERT_GE(url, 0);
	EXPECT_EQ(texts[url], "http://example.org/");
	int32 request = IndexOfText("An authorisation request was received. \nRequested reason:\n");
	ASSERT_GE(request, 0);
	EXPECT_EQ(texts[request], "An authorisation request was received. \nRequested reason:\nplease");
	// A sent message is listed with the user's own nickname.
	EXPECT_STREQ(Locked(fWindow,
					 [this] { return static_cast<VeskHistListItem*>(List()->ItemAt(2))->Nick(); }),
		"me");

	float line = LineHeight();
	EXPECT_FALSE(Ticked("alllines"));
	EXPECT_FLOAT_EQ(RowHeight(request), line);
	ClickOn(fWindow, "alllines");
	EXPECT_TRUE(Ticked("alllines"));
	// Three lines, the first wrapped at the window's width.
	size_t pieces = Locked(fWindow, [&] {
		return static_cast<VeskHistListItem*>(List()->ItemAt(request))->WrappedLines().size();
	});
	EXPECT_GE(pieces, 3u);
	EXPECT_FLOAT_EQ(RowHeight(request), pieces * line);
	// Two lines with an empty one between are drawn as two, but the row is three lines high.
	EXPECT_FLOAT_EQ(RowHeight(3), 3 * line);
	ClickOn(fWindow, "alllines");
	EXPECT_FLOAT_EQ(RowHeight(request), line);

	ClickOn(fWindow, "oldestfirst");
	texts = RowTexts();
	EXPECT_EQ(texts[0], "first line\n\nthird line");
	EXPECT_EQ(texts[1], "sent later");

	// Without dates the heading goes and "From" moves to where "Date" was.
	float dateLeft = Locked(fWindow, [this] { return fWindow->FindView("date")->Frame().left; });
	ASSERT_TRUE(Ticked("showdate"));
	ClickOn(fWindow, "showdate");
	EXPECT_EQ(Locked(fWindow, [this] { return fWindow->FindView("date"); }), nullptr);
	EXPECT_FLOAT_EQ(
		Locked(fWindow, [this] { return fWindow->FindView("from")->Frame().left; }), dateLeft);
}

TEST_F(VeskHistWindowTest, AnOldFileThatIsNotUtf8IsListedWithReplacementCharacters)
{
	// Files written before the network text was always converted may hold the code page's
	// bytes or a cut sequence; the row shows them as U+FFFD and the rest as it was.
	Store(ICQ_MSG_TEXT, true, 1000, "caf\xE9 \x93ok\x94 \xC3");
	Open();
	ASSERT_EQ(List()->CountItems(), 1);
	EXPECT_EQ(RowTexts()[0], "caf\xEF\xBF\xBD \xEF\xBF\xBDok\xEF\xBF\xBD \xEF\xBF\xBD");
}

TEST_F(VeskHistWindowTest, EventsOfOneSecondKeepTheOrderTheyWereWrittenIn)
{
	// The pieces of a long message are stored within one second.
	for (const char* piece : { "first piece ", "second piece ", "third piece" })
		Store(ICQ_MSG_TEXT, false, 5000, piece);
	Open();
	ASSERT_EQ(List()->CountItems(), 3);
	EXPECT_EQ(
		RowTexts(), (std::vector<std::string> { "third piece", "second piece ", "first piece " }));
	ClickOn(fWindow, "oldestfirst");
	EXPECT_EQ(
		RowTexts(), (std::vector<std::string> { "first piece ", "second piece ", "third piece" }));
}

TEST_F(VeskHistWindowTest, WithEveryLineShownLongLinesWrapAtTheWindowsWidth)
{
	std::string words;
	for (int i = 0; i < 40; i++)
		words += "word\xC3\xA9" + std::to_string(i) + " ";
	words += std::string(120, 'x');
	Store(ICQ_MSG_TEXT, true, 1000, words.c_str());
	Open();
	ClickOn(fWindow, "alllines");
	float line = LineHeight();
	auto measure = [this] {
		return Locked(fWindow, [this] {
			auto* row = static_cast<VeskHistListItem*>(List()->ItemAt(0));
			BFont font;
			List()->GetFont(&font);
			font.SetFace(B_REGULAR_FACE);
			float widest = 0;
			std::string joined;
			for (const std::string& piece : row->WrappedLines()) {
				widest = std::max(widest, font.StringWidth(piece.c_str()));
				joined += piece + "|";
			}
			return std::make_tuple(row->WrappedLines().size(), widest, row->Height(),
				List()->Bounds().Width(), joined);
		});
	};
	auto [lines, widest, height, listWidth, joined] = measure();
	EXPECT_GT(lines, 3u) << joined;
	EXPECT_FLOAT_EQ(height, lines * line);
	// Within the list: no text runs off to the right.
	EXPECT_LT(widest, listWidth - 170) << joined;
	// Words stay whole; the run of x's too long for a line is cut between characters.
	EXPECT_NE(joined.find("|word\xC3\xA9"), std::string::npos) << joined;
	EXPECT_EQ(joined.find("wo|"), std::string::npos) << joined;

	// A wider window, fewer lines.
	ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Resize(900, 200));
	size_t before = lines;
	EXPECT_TRUE(wait_until([&] { return std::get<0>(measure()) < before; }));
}

// A long history with every line shown: the rows in view are wrapped before they are first drawn
// and the others afterwards, between the window's messages, while the row at the top of the view
// stays where it is; once all are, each row is as high as its lines and the scroll bar reaches
// the last one. A new width wraps them again, the row at the top kept in view.
TEST_F(VeskHistWindowTest, WithEveryLineShownALongHistoryIsWrappedAsItIsShownInPlace)
{
	// Capitals, wider than the window can tell without measuring them.
	std::string tail = ", which goes on for a while about a day out and the weather on the way,";
	tail += "\nWOMBATS AND MEMORANDA, WOMBATS AND MEMORANDA, WOMBATS AND MEMORANDA, WOMBATS.";
	const int kFiles = 600;
	ASSERT_TRUE(StoreMessages(kAnn, kFiles, tail));
	{
		VeskPreferences preferences(B_READ_WRITE);
		preferences.SaveBool("alllines", true);
	}
	Open();
	ASSERT_TRUE(Ticked("alllines"));
	float line = LineHeight();
	auto wrappedWhole = [&](int32 index) {
		auto* row = static_cast<VeskHistListItem*>(List()->ItemAt(index));
		return row->IsWrapped() && row->WrappedLines().size() > 2
			&& row->Height() == row->WrappedLines().size() * line;
	};
	int32 shown = -1;
	float offset = 0;
	Locked(fWindow, [&] {
		EXPECT_TRUE(wrappedWhole(0));
		// The user drags the scroll bar to the middle: the rows come into view wrapped.
		BScrollBar* bar = List()->ScrollBar(B_VERTICAL);
		bar->SetValue(List()->ItemFrame(kFiles / 2).top);
		shown = List()->IndexOf(BPoint(0, List()->Bounds().top));
		EXPECT_GT(shown, 0);
		for (int32 i = shown; List()->ItemFrame(i).top <= List()->Bounds().bottom; i++)
			EXPECT_TRUE(wrappedWhole(i)) << i;
		offset = List()->ItemFrame(shown).top - List()->Bounds().top;
		return 0;
	});
	ASSERT_TRUE(wait_until([&] { return Locked(fWindow, [&] { return !List()->IsWrapping(); }); }));
	Locked(fWindow, [&] {
		EXPECT_FLOAT_EQ(List()->ItemFrame(shown).top - List()->Bounds().top, offset);
		float total = 0;
		for (int32 i = 0; i < List()->CountItems(); i++) {
			EXPECT_TRUE(wrappedWhole(i)) << i;
			total += ceilf(List()->ItemAt(i)->Height());
		}
		float low, high;
		List()->ScrollBar(B_VERTICAL)->GetRange(&low, &high);
		EXPECT_FLOAT_EQ(high, total - (List()->Bounds().Height() + 1));
		return 0;
	});

	// A wider window wraps every row again; the row at the top stays there.
	ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Resize(900, 300));
	ASSERT_TRUE(wait_until([&] {
		return Locked(
			fWindow, [&] { return List()->Bounds().Width() > 600 && !List()->IsWrapping(); });
	}));
	Locked(fWindow, [&] {
		EXPECT_EQ(List()->IndexOf(BPoint(0, List()->Bounds().top)), shown);
		auto* row = static_cast<VeskHistListItem*>(List()->ItemAt(shown));
		EXPECT_TRUE(row->IsWrapped());
		EXPECT_FLOAT_EQ(row->Height(), row->WrappedLines().size() * line);
		return 0;
	});
}

TEST_F(VeskHistWindowTest, RowsShowTheCalendarYearAroundNewYear)
{
	// Days whose week-based year is not their calendar year, and one whose is.
	struct Day {
		int year, month, day;
		const char* shown;
	};

	const Day days[] = {
		{ 2027, 1, 2, "02 Jan 27," },
		{ 2021, 1, 1, "01 Jan 21," },
		{ 2024, 12, 30, "30 Dec 24," },
		{ 2026, 6, 15, "15 Jun 26," },
	};
	for (const Day& day : days) {
		struct tm local = {};
		local.tm_year = day.year - 1900;
		local.tm_mon = day.month - 1;
		local.tm_mday = day.day;
		local.tm_hour = 14;
		local.tm_min = 5;
		local.tm_isdst = -1;
		Store(ICQ_MSG_TEXT, true, int32(mktime(&local)), day.shown);
	}
	Open();
	auto shown = Locked(fWindow, [this] {
		std::vector<std::pair<std::string, std::string>> rows;
		for (int32 i = 0; i < List()->CountItems(); i++) {
			auto* row = static_cast<VeskHistListItem*>(List()->ItemAt(i));
			rows.emplace_back(row->Text(), row->DateText() + " " + row->TimeText());
		}
		return rows;
	});
	ASSERT_EQ(shown.size(), std::size(days));
	for (const auto& [text, date] : shown)
		EXPECT_EQ(date, text + " 14:05");
}

TEST_F(VeskHistWindowTest, SentRowsTakeTheirOwnColourCopyGivesTextAndDoubleClickOpens)
{
	Store(ICQ_MSG_TEXT, true, 1000, "hello\nsecond line");
	Store(ICQ_MSG_TEXT, false, 2000, "hi \xF0\x9F\x98\x80");
	Store(ICQ_MSG_URL, true, 0, "http://example.org/");
	Open();
	ASSERT_EQ(List()->CountItems(), 3);
	int32 received = IndexOfText("hello");
	int32 sent = IndexOfText("hi ");
	int32 url = IndexOfText("http://");
	auto row = [this](
				   int32 index) { return static_cast<VeskHistListItem*>(List()->ItemAt(index)); };
	EXPECT_FALSE(Locked(fWindow, [&] { return row(received)->IsOutgoing(); }));
	EXPECT_TRUE(Locked(fWindow, [&] { return row(sent)->IsOutgoing(); }));

	// The sent row's nickname is drawn in the own colour, the received one's is not.
	auto drawnIn = [this](int32 index, rgb_color colour) {
		BPrivate::DesktopPicture picture;
		EXPECT_EQ(picture.Grab(fWindow), B_OK);
		BRect frame = Locked(fWindow, [&] {
			return fWindow->ConvertFromScreen(List()->ConvertToScreen(List()->ItemFrame(index)));
		});
		int found = 0;
		for (float y = frame.top; y <= frame.bottom; y++) {
			for (float x = frame.left; x < frame.left + 200; x++) {
				rgb_color pixel = picture.At(x, y);
				found += std::abs(pixel.red - colour.red) + std::abs(pixel.green - colour.green)
						+ std::abs(pixel.blue - colour.blue)
					< 40;
			}
		}
		return found;
	};
	EXPECT_GT(drawnIn(sent, VeskHistListItem::OwnColour()), 5);
	EXPECT_EQ(drawnIn(sent, VeskHistListItem::ContactColour()), 0);
	EXPECT_GT(drawnIn(received, VeskHistListItem::ContactColour()), 5);

	// Ctrl+C copies the selected rows, oldest first, one line each.
	ClickRow(sent);
	ClickRow(received, B_SHIFT_KEY);
	ASSERT_TRUE(BPrivate::DesktopInput(fWindow).Key("c", B_COMMAND_KEY));
	Sync(fWindow);
	// The desktop takes the text on its own thread.
	std::string copied;
	EXPECT_TRUE(wait_until(
		[&] { return BPrivate::desktop_clipboard_text(&copied) == B_OK && !copied.empty(); }));
	std::string date = Locked(fWindow, [&] { return row(received)->DateText(); });
	date.pop_back(); // the comma
	EXPECT_EQ(copied.rfind(date, 0), 0u) << "[" << copied << "]";
	EXPECT_NE(copied.find(": hello\nsecond line\n"), std::string::npos) << copied;
	EXPECT_NE(copied.find(" me: hi \xF0\x9F\x98\x80\n"), std::string::npos) << copied;
	EXPECT_LT(copied.find("hello"), copied.find("hi "));

	// A double-click opens the event: the URL in the browser, a message's text in a window.
	ClickRow(url);
	ClickRow(url);
	BMessage open;
	ASSERT_TRUE(fRecorder->WaitFor(MSG_OPEN_URL, &open));
	EXPECT_STREQ(open.GetString("url", ""), "http://example.org/");
	ClickRow(received);
	ClickRow(received);
	std::string title = Locked(fWindow, [&] {
		return std::string(row(received)->Nick()) + ", " + row(received)->DateText() + " "
			+ row(received)->TimeText();
	});
	Answer(title.c_str(), "hello\nsecond line", 0);
}

// A desktop whose icon theme has no icon for the events' file types (a bare hicolor, as on a
// fresh system): the table of icons is filled with the first contact row, in SetUp.
class HistoryWithoutIconTheme : public VeskHistWindowTest {
protected:
	void
	SetUp() override
	{
		for (const char* name : { "XDG_DATA_DIRS", "XDG_DATA_HOME" }) {
			const char* value = getenv(name);
			fSaved.emplace_back(
				name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
		}
		std::string bare = fRoot.Base() + "/no-icons";
		std::filesystem::create_directories(bare);
		setenv("XDG_DATA_DIRS", bare.c_str(), 1);
		setenv("XDG_DATA_HOME", bare.c_str(), 1);
		VeskHistWindowTest::SetUp();
	}

	void
	TearDown() override
	{
		VeskHistWindowTest::TearDown();
		for (const auto& [name, value] : fSaved) {
			if (value.has_value())
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
	}

	std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

// The icon column tells the kinds apart: each row's square holds an icon of its own, never the
// row's background alone.
TEST_F(HistoryWithoutIconTheme, EachKindOfEventShowsItsIcon)
{
	Store(ICQ_MSG_TEXT, true, 1000, "hello");
	Store(ICQ_MSG_URL, true, 0, "http://example.org/");
	Store(ICQ_MSG_AUTH_REQUEST, true, 0, "please");
	Open();
	ASSERT_EQ(List()->CountItems(), 3);
	BPrivate::DesktopPicture picture;
	ASSERT_EQ(picture.Grab(fWindow), B_OK);
	float line = LineHeight();
	auto iconOf = [&](int32 index) {
		BRect frame = Locked(fWindow, [&] {
			return fWindow->ConvertFromScreen(List()->ConvertToScreen(List()->ItemFrame(index)));
		});
		// Left of the square (which starts 2 px in) the row's background shows.
		rgb_color background = picture.At(frame.left, frame.top + 1);
		std::vector<uint32> pixels;
		int drawn = 0;
		for (float y = frame.top; y < frame.top + line; y++) {
			for (float x = frame.left + 2; x < frame.left + 2 + line; x++) {
				rgb_color pixel = picture.At(x, y);
				drawn += pixel.red != background.red || pixel.green != background.green
					|| pixel.blue != background.blue;
				pixels.push_back(uint32(pixel.red) << 16 | uint32(pixel.green) << 8 | pixel.blue);
			}
		}
		EXPECT_GT(drawn, 20) << "row " << index << ": a blank icon column";
		return pixels;
	};
	std::vector<uint32> message = iconOf(IndexOfText("hello"));
	std::vector<uint32> url = iconOf(IndexOfText("http://"));
	std::vector<uint32> request = iconOf(IndexOfText("An authorisation request"));
	EXPECT_NE(message, url);
	EXPECT_NE(message, request);
	EXPECT_NE(url, request);
}

TEST_F(VeskHistWindowTest, ASentMessageAppearsInTheRecipientsHistory)
{
	VeskSMWindow* send =
		new VeskSMWindow(BRect(120, 120, 459, 339), nullptr, int32(kAnn), fContacts, ICQ_MSG_TEXT);
	Sync(send);
	TypeText(send, "on my way");
	ClickOn(send, "Send", false);
	ASSERT_TRUE(fRecorder->WaitFor(MSG_SENDING_PROGRESS));
	// The send is counted before the event is stored: wait for its file, which appears whole.
	std::string directory = fUserDir + "/" + std::to_string(kAnn);
	ASSERT_TRUE(wait_until([&] {
		std::error_code error;
		return std::filesystem::is_directory(directory, error)
			&& !std::filesystem::is_empty(directory, error);
	}));

	Open();
	ASSERT_EQ(List()->CountItems(), 1);
	EXPECT_EQ(RowTexts()[0], "on my way");
	auto files = std::filesystem::directory_iterator(fUserDir + "/" + std::to_string(kAnn));
	EXPECT_EQ(Status(files->path()), "Sent");
}

TEST_F(VeskHistWindowTest, DeletingAsksFirstAndRemovesExactlyTheSelectedFiles)
{
	std::string oldest = Store(ICQ_MSG_TEXT, true, 1000, "oldest");
	std::string middle = Store(ICQ_MSG_TEXT, true, 2000, "middle");
	std::string newest = Store(ICQ_MSG_TEXT, true, 3000, "newest");
	Open();
	ASSERT_EQ(List()->CountItems(), 3);

	// Nothing selected: only the alert.
	ClickOn(fWindow, "Delete", false);
	Answer("No items found", "No events were selected for deletion from the list", 0);
	Sync(fWindow);
	EXPECT_FALSE(AlertShown("Confirm deletion"));
	EXPECT_EQ(List()->CountItems(), 3);

	// Two selected, "No": nothing goes.
	ClickRow(0);
	ClickRow(1, B_SHIFT_KEY);
	ClickOn(fWindow, "Delete", false);
	Answer("Confirm deletion",
		"Are you sure you want to delete the 2 selected events from this contact history?", 1);
	Sync(fWindow);
	EXPECT_EQ(List()->CountItems(), 3);
	for (const std::string& path : { oldest, middle, newest })
		EXPECT_TRUE(std::filesystem::exists(path)) << path;

	// "Yes": exactly those two files go.
	ClickOn(fWindow, "Delete", false);
	Answer("Confirm deletion",
		"Are you sure you want to delete the 2 selected events from this contact history?", 0);
	Sync(fWindow);
	EXPECT_EQ(RowTexts(), std::vector<std::string> { "oldest" });
	EXPECT_FALSE(std::filesystem::exists(newest));
	EXPECT_FALSE(std::filesystem::exists(middle));
	EXPECT_TRUE(std::filesystem::exists(oldest));
}

TEST_F(VeskHistWindowTest, AFileThatCannotBeRemovedIsReportedAndStaysListed)
{
	std::string kept = Store(ICQ_MSG_TEXT, true, 1000, "kept");
	Store(ICQ_MSG_TEXT, true, 2000, "other");
	Open();
	ReadOnlyDirectory locked(fUserDir + "/" + std::to_string(kAnn));
	if (!locked.IsReadOnly())
		GTEST_SKIP() << "the event directory cannot be made read-only here";

	ClickRow(1);
	ClickOn(fWindow, "Delete", false);
	Answer("Confirm deletion",
		"Are you sure you want to delete the 1 selected events from this contact history?", 0);
	Answer("Problem", "Some items could not be deleted", 0);
	Sync(fWindow);
	EXPECT_EQ(RowTexts(), (std::vector<std::string> { "other", "kept" }));
	EXPECT_TRUE(Locked(fWindow, [this] { return List()->IsItemSelected(1); }));
	EXPECT_TRUE(std::filesystem::exists(kept));

	// Delete All says so too, and keeps every row whose file stays.
	ClickOn(fWindow, "DeleteAll", false);
	Answer("Confirm delete all",
		"Are you sure you want to delete all events in this contact history?", 0);
	Answer("Problem", "Some items could not be deleted", 0);
	Sync(fWindow);
	EXPECT_EQ(List()->CountItems(), 2);

	locked.Undo();
	ClickOn(fWindow, "DeleteAll", false);
	Answer("Confirm delete all",
		"Are you sure you want to delete all events in this contact history?", 0);
	Sync(fWindow);
	EXPECT_EQ(List()->CountItems(), 0);
	EXPECT_TRUE(std::filesystem::is_empty(fUserDir + "/" + std::to_string(kAnn)));
}

TEST_F(VeskHistWindowTest, ReopeningRestoresTheCheckBoxesAndTheFrame)
{
	// A contact without events opens with an empty list.
	Open(kStranger);
	EXPECT_EQ(List()->CountItems(), 0);
	EXPECT_EQ(
		Locked(fWindow, [this] { return std::string(fWindow->Title()); }), "Contact History - 777");
	ClickOn(fWindow, "showdate");
	ClickOn(fWindow, "alllines");
	ClickOn(fWindow, "oldestfirst");
	fWindow->Lock();
	fWindow->MoveTo(130, 140);
	fWindow->ResizeTo(520, 260);
	BRect frame = fWindow->Frame();
	fWindow->Unlock();
	ClickOn(fWindow, "Close", false);
	BMessage closed;
	ASSERT_TRUE(fRecorder->WaitFor(MSG_CONTACT_HISTORY, &closed));
	EXPECT_EQ(uint32(closed.FindInt32("uin")), kStranger);
	EXPECT_FALSE(closed.FindBool("open"));

	Open(kStranger);
	EXPECT_FALSE(Ticked("showdate"));
	EXPECT_TRUE(Ticked("alllines"));
	EXPECT_TRUE(Ticked("oldestfirst"));
	EXPECT_EQ(Locked(fWindow, [this] { return fWindow->Frame(); }), frame);
	// Another contact's window keeps its own frame.
	BWindow* first = fWindow;
	Open(kAnn);
	EXPECT_EQ(Locked(fWindow, [this] { return fWindow->Frame(); }), kDefaultFrame);
	EXPECT_NE(first, fWindow);
}

TEST_F(VeskHistWindowTest, TheHorizontalScrollBarReachesTheWidestRow)
{
	Store(ICQ_MSG_TEXT, true, 1000, std::string(300, 'w').c_str());
	Open();
	float widest = Locked(fWindow, [this] { return List()->ItemAt(0)->Width(); });
	float range = Locked(fWindow, [this] {
		float low, high;
		BScrollView* scroll = dynamic_cast<BScrollView*>(fWindow->FindView("All Messages"));
		scroll->ScrollBar(B_HORIZONTAL)->GetRange(&low, &high);
		return high;
	});
	float visible = Locked(fWindow, [this] { return List()->Bounds().right - 14; });
	EXPECT_GT(widest, visible);
	EXPECT_FLOAT_EQ(range, widest - visible);
}

TEST_F(VeskHistWindowTest, ALongHistoryIsReadWholeAndInOrder)
{
	// Enough files for the list to read them with several threads.
	std::string directory = fUserDir + "/" + std::to_string(kAnn);
	const int kFiles = 1234;
	ASSERT_TRUE(StoreMessages(kAnn, kFiles));
	// Not events: a directory and a file of another type.
	std::filesystem::create_directories(directory + "/.partial");
	ASSERT_TRUE(make_file(directory + "/notes"));
	ASSERT_TRUE(write_raw_string(directory + "/notes", "BEOS:TYPE", "text/plain"));

	Open();
	ASSERT_EQ(List()->CountItems(), kFiles);
	Locked(fWindow, [this] {
		for (int32 i = 0; i < List()->CountItems(); i++) {
			auto row = static_cast<VeskHistListItem*>(List()->ItemAt(i));
			EXPECT_EQ(row->When(), 5000 + kFiles - 1 - i);
			EXPECT_EQ(row->Text(), "message " + std::to_string(kFiles - 1 - i));
		}
		return 0;
	});
}

TEST_F(VeskHistWindowTest, ABurstOfEventsKeepsItsOrderInTheHistoryAndTheExport)
{
	// More events than dots fit in a name, all dated the same second as a burst is: the names
	// alone keep their order.
	const int kEvents = 300;
	const int32 kWhen = 1700000000;
	std::vector<std::string> names;
	for (int i = 0; i < kEvents; i++) {
		std::string path = Store(ICQ_MSG_TEXT, true, kWhen, ("burst " + std::to_string(i)).c_str());
		names.push_back(path.substr(path.rfind('/') + 1));
		ASSERT_TRUE(
			std::regex_match(names.back(), std::regex("Vesk-[0-9]+(\\.{0,3}|\\.[0-9]{6,})")))
			<< names.back();
	}
	EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), size_t(kEvents));

	Open();
	std::vector<std::string> texts = RowTexts();
	ASSERT_EQ(texts.size(), size_t(kEvents));
	// Newest first, as the window starts.
	for (int i = 0; i < kEvents; i++)
		EXPECT_EQ(texts[i], "burst " + std::to_string(kEvents - 1 - i)) << i;

	VeskHistoryExporter exporter(kAnn, kUser);
	ASSERT_EQ(exporter.Read(), B_OK);
	ASSERT_EQ(exporter.Events().size(), size_t(kEvents));
	for (int i = 0; i < kEvents; i++)
		EXPECT_EQ(exporter.Events()[i].text, "burst " + std::to_string(i)) << i;
}

TEST_F(VeskHistWindowTest, ALongHistoryGivesItsMemoryBackWhenClosed)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "the sanitizer's allocator keeps what is freed for a while";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
	GTEST_SKIP() << "the sanitizer's allocator keeps what is freed for a while";
#endif
#endif
	ASSERT_TRUE(StoreMessages(kAnn, 5000));
	ASSERT_TRUE(StoreMessages(kStranger, 5));
	auto openAndClose = [this](uint32 uin) {
		Open(uin);
		thread_id thread = Locked(fWindow, [this] { return fWindow->Thread(); });
		ClickOn(fWindow, "Close", false);
		// The window's thread ends once the window and its rows are deleted.
		status_t ignored;
		EXPECT_EQ(wait_for_thread(thread, &ignored), B_OK);
		fWindow = nullptr;
	};
	auto resident = [] {
		long pages = 0;
		long residentPages = 0;
		std::ifstream("/proc/self/statm") >> pages >> residentPages;
		return residentPages * sysconf(_SC_PAGESIZE);
	};
	// What any history window needs once (fonts, icons) is had from a short one.
	openAndClose(kStranger);
	long fresh = resident();
	// The first long one starts the threads that read it, whose stacks and allocation pools stay
	// for the next; what the window itself held goes.
	openAndClose(kAnn);
	ASSERT_TRUE(wait_until([&] { return resident() - fresh < 4L << 20; }))
		<< "kept after the first close: " << resident() - fresh << " bytes";
	long before = resident();
	// Some of it is freed by the display's thread after the window's own is gone.
	for (int i = 0; i < 20; i++) {
		openAndClose(kAnn);
		ASSERT_TRUE(wait_until([&] { return resident() - before < 2L << 20; }))
			<< "close " << i + 1 << ": from " << before << " up to " << resident() << " bytes";
	}
}

TEST_F(VeskHistWindowTest, ExportSavesAMailboxInTheHomeFolderAndSaysWhere)
{
	Store(ICQ_MSG_TEXT, true, 1000, "From the start");
	Store(ICQ_MSG_TEXT, false, 2000, "a reply");
	Open();
	std::string first = fRoot.Home() + "/Vesk history 1001.mbox";
	std::string second = fRoot.Home() + "/Vesk history 1001 (2).mbox";

	ClickOn(fWindow, "Export", false);
	Answer("History exported",
		("2 events of this contact were saved as a mailbox in\n" + first).c_str(), 0);
	Sync(fWindow);
	std::ifstream file(first);
	std::string mailbox((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	EXPECT_NE(mailbox.find("\n>From the start\n"), std::string::npos) << mailbox;
	EXPECT_NE(mailbox.find("Subject: Sent ICQ message\n"), std::string::npos);

	// A second export never replaces the first.
	ClickOn(fWindow, "Export", false);
	Answer("History exported",
		("2 events of this contact were saved as a mailbox in\n" + second).c_str(), 0);
	Sync(fWindow);
	EXPECT_TRUE(std::filesystem::exists(second));

	// Where the home folder takes no file, the alert says why and nothing is left behind.
	std::filesystem::remove(second);
	ReadOnlyDirectory locked(fRoot.Home());
	if (!locked.IsReadOnly())
		GTEST_SKIP() << "the home folder cannot be made read-only here";
	ClickOn(fWindow, "Export", false);
	BWindow* problem = WaitForWindow("Problem");
	ASSERT_NE(problem, nullptr);
	std::string shown = Locked(problem,
		[problem] { return std::string(static_cast<BAlert*>(problem)->TextView()->Text()); });
	EXPECT_EQ(shown.rfind("The history could not be saved in\n" + second, 0), 0u) << shown;
	Answer("Problem", shown.c_str(), 0);
	Sync(fWindow);
	locked.Undo();
	EXPECT_FALSE(std::filesystem::exists(second));
}

// A history row as a screen reader says it: when, who and what, whether the date is shown or not.
TEST(VeskHistListItem, AScreenReaderHearsTheTimeTheNickAndTheText)
{
	struct tm local = {};
	local.tm_year = 2026 - 1900;
	local.tm_mon = 11;
	local.tm_mday = 24;
	local.tm_hour = 8;
	local.tm_min = 17;
	local.tm_isdst = -1;
	int32 when = static_cast<int32>(mktime(&local));
	VeskHistListItem row("annie", &when, "Hello! Are we still on for tonight?", 1, "/nowhere");
	EXPECT_EQ(row.AccessibleName(), "24 Dec 26 08:17, annie: Hello! Are we still on for tonight?");
}
