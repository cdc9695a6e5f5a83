// An event file as another program or a damaged disk may leave it, read by what shows it: the
// rows of the contact's history list (and the mark that a notification's answer sets), and the
// incoming window's view of a received message, URL or request whose file changed under it.
// The first byte picks which of the three received events the file stands for; the rest is cut
// as FuzzFiles.h says. Seeds: the events as the client writes them, and cut or mistyped ones.

#include "FuzzFiles.h"
#include "FuzzUtf8.h"
#include "MessageTypes.h"
#include "VeskEvent.h"
#include "VeskHistListItem.h"
#include "VeskHistoryList.h"
#include "VeskPreferences.h"
#include "VeskViewBase.h"

#include <Font.h>
#include <ListView.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/xattr.h>

namespace {

const uint32 kUser = 4242;
// The history read is this contact's; the received events the views show are another's, so
// that they are no rows of it.
const uint32 kHistoryContact = 1001;
const uint32 kSender = 1002;

const std::vector<const char*> kAttributes = { "BEOS:TYPE", "MAIL:status", "MAIL:from", "MAIL:to",
	"MAIL:when", "META:nickname", "MAIL:subject", "META:url", "META:title", "META:name",
	"META:email", "VESK:uin" };

// The three received events, written once as the client writes them; each input rewrites one
// file in place, as another program would, and the event's view reads it afresh.
std::vector<std::unique_ptr<VeskEvent>>&
events()
{
	static std::vector<std::unique_ptr<VeskEvent>> made = [] {
		std::vector<std::unique_ptr<VeskEvent>> out;
		for (int32 type : { ICQ_MSG_TEXT, ICQ_MSG_URL, ICQ_MSG_AUTH_REQUEST }) {
			BMessage message;
			message.AddInt32("type", type);
			message.AddInt32("uinfrom", int32(kSender));
			message.AddInt32("uinto", int32(kUser));
			message.AddString("nickfrom", "annie");
			message.AddBool("incoming", true);
			message.AddString("msg", "Hello!");
			message.AddString("url", "http://example.org/");
			message.AddString("desc", "an example");
			message.AddString("reason", "please");
			out.push_back(std::make_unique<VeskEvent>(&message, nullptr));
		}
		return out;
	}();
	return made;
}

// The event's own file made to hold the input: the same file, so the view reads it through the
// event as the window would.
void
rewrite(const std::string& path, const std::vector<std::string>& parts)
{
	char names[4096];
	ssize_t length = listxattr(path.c_str(), names, sizeof(names));
	for (ssize_t at = 0; at < length; at += ssize_t(strlen(names + at)) + 1)
		removexattr(path.c_str(), names + at);
	if (FILE* file = fopen(path.c_str(), "wb")) {
		if (parts.size() > kAttributes.size())
			fwrite(parts[kAttributes.size()].data(), 1, parts[kAttributes.size()].size(), file);
		fclose(file);
	}
	for (size_t index = 0; index < kAttributes.size() && index < parts.size(); index++) {
		std::string name = std::string("user.") + kAttributes[index];
		setxattr(path.c_str(), name.c_str(), parts[index].data(), parts[index].size(), 0);
	}
}

} // namespace

extern "C" int
LLVMFuzzerInitialize(int*, char***)
{
	fuzz_files::quiet();
	fuzz_files::settings_root();
	// The views and rows measure their text in the kit's fonts; no desktop is needed for that.
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	std::snprintf(Vesk_uin_dir, sizeof(Vesk_uin_dir), "%s/Vesk-%u", kVeskSettingsRoot, kUser);
	events();
	return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	size_t which = data[0] % 3;
	data++;
	size--;

	std::string root = fuzz_files::settings_root();
	std::string path = root + "/Vesk-" + std::to_string(kUser) + "/"
		+ std::to_string(kHistoryContact) + "/Vesk-1798000000";
	if (!fuzz_files::write_file(path, kAttributes, data, size))
		return 0;

	{
		VeskHistoryList list(BRect(0, 0, 300, 200), "history", kHistoryContact,
			B_MULTIPLE_SELECTION_LIST, B_FOLLOW_ALL, B_WILL_DRAW);
		if (list.CountItems() > 1)
			abort();
		BFont font(be_plain_font);
		for (int32 index = 0; index < list.CountItems(); index++) {
			VeskHistListItem* row = static_cast<VeskHistListItem*>(list.ItemAt(index));
			if (strlen(row->Nick()) > 15 || strlen(row->Text()) > 511 || !valid_utf8(row->Nick())
				|| !valid_utf8(row->Text()) || !valid_utf8(row->AccessibleName().c_str()))
				abort();
			row->DateText();
			row->TimeText();
			row->Measure(font);
		}
	}
	VeskEvent::SetRead(path.c_str());

	VeskEvent* event = events()[which].get();
	std::string eventPath = root + "/Vesk-" + std::to_string(kUser) + "/" + std::to_string(kSender)
		+ "/" + event->Name();
	rewrite(eventPath, fuzz_files::pieces(data, size));
	delete event->CreateView();
	return 0;
}
