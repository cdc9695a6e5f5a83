#ifndef _APPLICATION_H
#define _APPLICATION_H

// The application: a looper with a signature, registered in the process's roster so that
// BMessenger(signature) finds it. Run() runs its loop on a thread of its own (see
// MainThreadHost.h for the main thread) and returns when the application quits. SIGINT and SIGTERM
// arrive as B_QUIT_REQUESTED.

#include <Looper.h>
#include <Messenger.h>

class BMessageRunner;

class BApplication : public BLooper {
public:
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

	// B_BAD_VALUE for a missing signature, B_ALREADY_RUNNING when another application object
	// exists in this process.
	status_t
	InitCheck() const
	{
		return fInitStatus;
	}

	const char* Signature() const;

	// Runs until the application quits. Messages posted before Run() are handled first, in order,
	// then ReadyToRun(), as the platform starts an application.
	virtual thread_id Run();
	// Ends the loop without deleting the application; Run() then returns. From another thread it
	// returns at once.
	virtual void Quit();
	// Default: true once every window agreed to quit (see MainThreadHost::QuitWindows).
	virtual bool QuitRequested();

	virtual void ReadyToRun();
	virtual void AboutRequested();
	virtual void Pulse();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);
	virtual void AppActivated(bool active);
	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	// Sends B_PULSE at this interval while running; 0 stops it.
	void SetPulseRate(bigtime_t rate);

	bool
	IsLaunching() const
	{
		return !fReadyToRunDone;
	}

	// Knows "Window" by index and by name; otherwise as BLooper.
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

private:
	void _Init(const char* signature, status_t* error);
	BMessenger _FindWindow(BMessage* specifier, int32 what) const;
	virtual void _LoopFinished();

	char* fSignature;
	status_t fInitStatus;
	bool fReadyToRunDone;
	bigtime_t fPulseRate;
	BMessageRunner* fPulseRunner;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif // _APPLICATION_H
