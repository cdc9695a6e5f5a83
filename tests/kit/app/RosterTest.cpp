/*
 * Checks that be_roster hands web addresses to an external opener program, and that signatures
 * registered inside this process behave like running applications. Two fixtures write a shell
 * script that logs its arguments: one is set through set_url_opener(), the other is found on PATH
 * as xdg-open. Both scripts write a ".part" file and rename it, so the log only ever appears
 * complete. The opener setting and PATH belong to the whole process, so each TearDown() puts its
 * own back.
 */
#include "Recorder.h"
#include "TempFolder.h"
#include "WaitUntil.h"

#include <Application.h>
#include <Looper.h>
#include <Roster.h>
#include <RosterPrivate.h>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stand-in opener: a real program that writes each argument it got on a line of its own.
class RecordingOpener : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		ASSERT_FALSE(fTemp.Path().empty());
		fDirectory = fTemp.Path();
		fLog = fDirectory + "/args";
		fScript = fDirectory + "/opener";
		std::ofstream script(fScript);
		// Launched with "a b" and "c", this logs two lines, so an argument split at a space would
		// show up as an extra line. Without arguments no ".part" file is made and no log appears.
		script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << fLog
			   << ".part'; done\nmv '" << fLog << ".part' '" << fLog << "'\n";
		// The script must be flushed and closed before it is launched; Linux refuses to execute a
		// file still open for writing.
		script.close();
		chmod(fScript.c_str(), 0700);
		BPrivate::set_url_opener(fScript.c_str());
	}

	void
	TearDown() override
	{
		BPrivate::set_url_opener(NULL);
	}

	// The opener's arguments once it has finished.
	std::string
	WaitForArgs()
	{
		// The log's existence is enough to wait for, as the rename comes after the last argument
		// is written.
		wait_until([&] { return access(fLog.c_str(), F_OK) == 0; });
		std::ifstream in(fLog);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	TempFolder fTemp { "vesk-roster" };
	std::string fDirectory;
	std::string fLog;
	std::string fScript;
};

} // namespace

TEST_F(RecordingOpener, BookmarkUrlReachesTheOpenerAsOneArgument)
{
	// Shell metacharacters arrive verbatim: there is no shell in between.
	const char* url = "http://example.com/a b;touch /tmp/vesk-pwned&x=$(id)";
	EXPECT_EQ(be_roster->Launch("application/x-vnd.Be-bookmark", 1, &url), B_OK);
	EXPECT_EQ(WaitForArgs(), std::string(url) + "\n");
	// A shell reading the address would have run the touch command and left this file behind.
	EXPECT_NE(access("/tmp/vesk-pwned", F_OK), 0);
}

TEST_F(RecordingOpener, WebAddressWithoutSchemeGetsHttp)
{
	const char* url = "www.example.com";
	EXPECT_EQ(be_roster->Launch("application/x-vnd.Be-bookmark", 1, &url), B_OK);
	EXPECT_EQ(WaitForArgs(), "http://www.example.com\n");
}

TEST(Roster, RefusesAddressesThatAreNotWebOrMail)
{
	// Covers an empty address, ones that would look like options to the opener, other schemes, an
	// embedded line break and a plain path. No opener is set up here, as each must be refused
	// first.
	const char* refused[] = { "", "-x", "--help", "file:///etc/passwd", "javascript:alert(1)",
		"http://example.com/\nsecond line", "/usr/bin/xterm" };
	for (const char* url : refused) {
		EXPECT_EQ(be_roster->Launch("application/x-vnd.Be-bookmark", 1, &url), B_BAD_VALUE) << url;
	}
	EXPECT_EQ(be_roster->Launch("application/x-vnd.Be-bookmark", 0, NULL), B_BAD_VALUE);
}

TEST(Roster, RegisteredSignaturesAreRunningAndGetArguments)
{
	BLooper* tray = new BLooper("tray");
	Recorder recorder("tray handler");
	tray->AddHandler(&recorder);
	tray->SetPreferredHandler(&recorder);
	tray->Run();
	ASSERT_EQ(BPrivate::register_signature("application/x-vnd.Be-TSKB", tray), B_OK);
	// Differs only in case, so signatures are compared without regard to it.
	EXPECT_EQ(BPrivate::register_signature("application/x-vnd.be-tskb", tray), B_ALREADY_RUNNING);
	EXPECT_TRUE(be_roster->IsRunning("application/x-vnd.Be-TSKB"));
	EXPECT_TRUE(BMessenger("application/x-vnd.Be-TSKB").IsValid());

	const char* args[] = { "one", "two" };
	// Nothing is started for a registered signature: the arguments are sent to its looper as a
	// message, and the result says it was already running.
	EXPECT_EQ(be_roster->Launch("application/x-vnd.Be-TSKB", 2, args), B_ALREADY_RUNNING);
	BMessage ping('ping');
	EXPECT_EQ(be_roster->Broadcast(&ping), B_OK);
	ASSERT_TRUE(recorder.WaitFor(2));
	BMessage argv = recorder.Seen()[0];
	EXPECT_EQ(argv.what, static_cast<uint32>(B_ARGV_RECEIVED));
	// The two arguments follow one extra entry at index 0, so argc is 3 and "two" is at index 2.
	EXPECT_EQ(argv.FindInt32("argc"), 3);
	EXPECT_STREQ(argv.FindString("argv", 2), "two");
	EXPECT_EQ(recorder.Seen()[1].what, static_cast<uint32>('ping'));

	// Unregistered before the looper quits, so the roster does not go on naming a deleted looper.
	BPrivate::unregister_signature(tray);
	EXPECT_FALSE(be_roster->IsRunning("application/x-vnd.Be-TSKB"));
	EXPECT_EQ(
		be_roster->Launch("application/x-vnd.Be-TSKB", 0, NULL), B_LAUNCH_FAILED_APP_NOT_FOUND);
	ASSERT_TRUE(tray->Lock());
	tray->RemoveHandler(&recorder);
	tray->Quit();
}

namespace {

// The desktop's opener as it is really found: by name, first on PATH. The stand-in records its
// whole argument vector, its own name included.
class OpenerOnPath : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		ASSERT_FALSE(fTemp.Path().empty());
		fDirectory = fTemp.Path();
		fLog = fDirectory + "/argv";
		const char* path = getenv("PATH");
		// Copied at once, because the setenv() below may invalidate the pointer from getenv().
		fOldPath = path != NULL ? path : "";
		setenv("PATH", (fDirectory + ":" + fOldPath).c_str(), 1);
	}

	void
	TearDown() override
	{
		setenv("PATH", fOldPath.c_str(), 1);
	}

	void
	InstallOpener(int exitCode)
	{
		std::string script = fDirectory + "/xdg-open";
		std::ofstream out(script);
		// Logs the script's own name and then each argument. The single ">" starts a new file on
		// each run, and the exit code comes last, so even a failing opener leaves a full record.
		out << "#!/bin/sh\n{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > "
			   "'"
			<< fLog << ".part'\nmv '" << fLog << ".part' '" << fLog << "'\nexit " << exitCode
			<< "\n";
		out.close();
		chmod(script.c_str(), 0700);
	}

	// Reads without waiting, so call it only after Launch() has returned.
	std::string
	Argv()
	{
		std::ifstream in(fLog);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	TempFolder fTemp { "vesk-path" };
	std::string fDirectory;
	std::string fLog;
	std::string fOldPath;
};

} // namespace

TEST_F(OpenerOnPath, BookmarkRunsTheOpenerWithTheUrlAsItsOnlyArgument)
{
	InstallOpener(0);
	const char* url = "https://example.com/?q=a b&c='d'";
	// The launch waits to hear how the opener did, so its record is complete when it returns.
	ASSERT_EQ(be_roster->Launch("application/x-vnd.Be-bookmark", 1, &url), B_OK);
	EXPECT_EQ(Argv(), std::string("xdg-open\n") + url + "\n");
}

TEST_F(OpenerOnPath, AFailingOrMissingOpenerIsReported)
{
	const char* url = "http://example.com/";
	// xdg-open's "no handler for this URL".
	InstallOpener(3);
	EXPECT_EQ(be_roster->Launch("application/x-vnd.Be-bookmark", 1, &url), B_LAUNCH_FAILED);
	EXPECT_EQ(Argv(), std::string("xdg-open\n") + url + "\n");

	setenv("PATH", fDirectory.c_str(), 1);
	unlink((fDirectory + "/xdg-open").c_str());
	EXPECT_EQ(
		be_roster->Launch("application/x-vnd.Be-bookmark", 1, &url), B_LAUNCH_FAILED_APP_NOT_FOUND);
}
