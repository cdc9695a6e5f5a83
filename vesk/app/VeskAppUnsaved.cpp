// Received events that could not be saved, and the settings folder the login needs to write.

#include "Messages.h"
#include "VeskApp.h"
#include "VeskEvent.h"
#include "VeskPreferences.h"

#include <Alert.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <MessageRunner.h>
#include <Path.h>
#include <Trace.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const BPrivate::TraceArea trace("App:\t");

// Said to the user, so in words rather than a code.
std::string
reason_text(status_t status)
{
	switch (status) {
		case B_DEVICE_FULL:
			return "the disk is full";
		case B_READ_ONLY_DEVICE:
			return "the disk is read-only";
		case B_PERMISSION_DENIED:
		case B_NOT_ALLOWED:
			return "permission denied";
		case B_NAME_TOO_LONG:
			return "the file name is too long";
		case B_NO_MORE_FDS:
			return "too many files are open";
		case B_ENTRY_NOT_FOUND:
			return "the folder does not exist";
		case B_NOT_A_DIRECTORY:
			return "it is not a folder";
		case B_NO_MEMORY:
			return "out of memory";
		case B_IO_ERROR:
			return "the disk reports an input/output error";
		default:
			return "error " + std::to_string(status);
	}
}

// The user's folder as the desktop's file manager shows it.
std::string
user_folder()
{
	BPath path(Vesk_uin_dir);
	return path.InitCheck() == B_OK ? path.Path() : Vesk_uin_dir;
}

void
show_alert(const char* title, const std::string& text)
{
	// Not waited for: the application goes on receiving (and saving) meanwhile.
	BAlert* alert =
		new BAlert(title, text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->Go(nullptr);
}

} // namespace

void
VeskApp::_KeepUnsaved(const BMessage* message, status_t why)
{
	BMessage copy(*message);
	// The sender has had its answer.
	copy.RemoveName(kStoreTicketField);
	fUnsaved.push_back(copy);
	fUnsavedError = why;
	trace("an event from %ld could not be saved (%s); %zu unsaved\n",
		static_cast<long>(message->FindInt32("uinfrom")), reason_text(why).c_str(),
		fUnsaved.size());
	_ShowUnsaved();

	if (!fUnsavedAlerted) {
		fUnsavedAlerted = true;
		show_alert("Events not saved",
			"Received events could not be saved in the folder\n" + user_folder() + ":\n"
				+ reason_text(why)
				+ ".\n\nThey stay in the incoming events window, and Vesk tries again every "
				+ std::to_string(fUnsavedRetryInterval / 1000000) + " seconds.");
	}
	if (fUnsavedRetry == nullptr) {
		BMessage retry(kMsgSaveUnsaved);
		fUnsavedRetry =
			new BMessageRunner(BMessenger(nullptr, this), &retry, fUnsavedRetryInterval);
	}
}

void
VeskApp::_SaveUnsaved()
{
	if (fUnsaved.empty())
		return;
	// The names were copied in when the event came.
	for (auto unsaved = fUnsaved.begin(); unsaved != fUnsaved.end();) {
		VeskEvent event(&*unsaved);
		if (event.WriteStatus() == B_OK)
			unsaved = fUnsaved.erase(unsaved);
		else {
			fUnsavedError = event.WriteStatus();
			unsaved++;
		}
	}
	if (!fUnsaved.empty()) {
		_ShowUnsaved();
		return;
	}
	delete fUnsavedRetry;
	fUnsavedRetry = nullptr;
	// A later failure is news again.
	fUnsavedAlerted = false;
	trace("every event is saved now\n");
	_Print("Events saved.");
	if (fConnected)
		_PrintStatus(fStatus, false);
}

void
VeskApp::_ShowUnsaved()
{
	// Short, for the narrow status line; the alert gave the folder and the reason.
	char text[64];
	std::snprintf(text, sizeof(text), "%zu event%s not saved!", fUnsaved.size(),
		fUnsaved.size() == 1 ? "" : "s");
	_Print(text);
}

bool
VeskApp::_UnsavedQuitAllowed()
{
	_SaveUnsaved();
	if (fUnsaved.empty())
		return true;
	std::string text = std::to_string(fUnsaved.size()) + " received event"
		+ (fUnsaved.size() == 1 ? " has" : "s have") + " not been saved in the folder\n"
		+ user_folder() + ":\n" + reason_text(fUnsavedError)
		+ ".\n\nIf you quit now, they are lost.";
	BAlert* alert = new BAlert("Quit with unsaved events", text.c_str(), "Cancel", "Quit Anyway",
		nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->SetShortcut(0, B_ESCAPE);
	return alert->Go() == 1;
}

bool
VeskApp::_SettingsWritable()
{
	// A file made and removed again: what the login needs the folder for.
	status_t status = create_directory(Vesk_uin_dir, 0700);
	BDirectory folder;
	if (status == B_OK)
		status = folder.SetTo(Vesk_uin_dir);
	if (status == B_OK) {
		char probe[64];
		std::snprintf(probe, sizeof(probe), ".write-probe-%ld", static_cast<long>(getpid()));
		BFile file;
		status = folder.CreateFile(probe, &file, false);
		BEntry(&folder, probe).Remove();
	}
	if (status == B_OK)
		return true;

	trace("the settings folder cannot be written (%s); not logging in\n",
		reason_text(status).c_str());
	_Print("Settings not writable!");
	show_alert("Settings folder",
		"The settings folder\n" + user_folder() + "\ncannot be written: " + reason_text(status)
			+ ".\n\nVesk does not log in, as it could not keep the messages it receives.");
	return false;
}
