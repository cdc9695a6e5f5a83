// Sounds played through the real libcanberra and ALSA, to a sound card of our own making: an
// ALSA configuration in a temporary home whose default device writes what it plays to a file.
// ALSA reads its configuration once per process, so each case runs in a process of its own.

#include "TempFolder.h"
#include "WaitUntil.h"

#include <Entry.h>
#include <MediaDefs.h>
#include <OS.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A mono 16-bit WAV file of the given length, every sample the same value.
void
write_wav(const std::string& path, int milliseconds, int16_t level = 1000)
{
	const uint32_t rate = 8000;
	uint32_t samples = rate * milliseconds / 1000;
	uint32_t dataBytes = samples * 2;
	std::ofstream out(path, std::ios::binary);
	auto put32 = [&](uint32_t value) { out.write(reinterpret_cast<const char*>(&value), 4); };
	auto put16 = [&](uint16_t value) { out.write(reinterpret_cast<const char*>(&value), 2); };
	out.write("RIFF", 4);
	put32(36 + dataBytes);
	out.write("WAVEfmt ", 8);
	put32(16);
	put16(1);
	put16(1);
	put32(rate);
	put32(rate * 2);
	put16(2);
	put16(16);
	out.write("data", 4);
	put32(dataBytes);
	for (uint32_t i = 0; i < samples; i++)
		put16(static_cast<uint16_t>(level));
}

class SoundCard : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		ASSERT_FALSE(fTemp.Path().empty());
		fHome = fTemp.Path();
		fPlayed = fHome + "/played.raw";
		fSound = fHome + "/ding.wav";
		write_wav(fSound, 200);
	}

	// Called inside the child process, before anything touches ALSA.
	void
	UseDevice(const std::string& definition)
	{
		std::ofstream(fHome + "/.asoundrc") << definition;
		setenv("HOME", fHome.c_str(), 1);
		// No sound server: canberra goes to ALSA.
		setenv("PULSE_SERVER", "unix:/nonexistent", 1);
	}

	// A device that writes what it plays to files.
	std::string
	FileDevice() const
	{
		return "pcm.!default { type file slave.pcm \"null\" file \"" + fPlayed
			+ "\" format \"raw\" truncate false }\n";
	}

	// The device writes out its last buffer as the stream closes, just after the player has
	// said the sound ended.
	bool
	WaitForPlayed(const std::string& path, uintmax_t bytes)
	{
		return wait_until([&] {
			std::error_code error;
			return std::filesystem::file_size(path, error) >= bytes && !error;
		});
	}

	static std::vector<int16_t>
	Samples(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), {});
		std::vector<int16_t> samples(bytes.size() / 2);
		std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
		return samples;
	}

	TempFolder fTemp { "vesk-sound" };
	std::string fHome;
	std::string fPlayed;
	std::string fSound;
};

entry_ref
ref_for(const std::string& path)
{
	entry_ref ref;
	BEntry(path.c_str()).GetRef(&ref);
	return ref;
}

} // namespace

TEST_F(SoundCard, PlaysAWaveFileToTheDevice)
{
	EXPECT_EXIT(
		{
			UseDevice(FileDevice());
			entry_ref ref = ref_for(fSound);
			// In the foreground: the call returns when the sound has been played.
			sound_handle sound = play_sound(&ref, true, false, false);
			if (sound <= 0 || wait_for_sound(sound) != B_OK)
				_exit(1);
			// 200 ms at 8 kHz, 16 bits.
			if (!WaitForPlayed(fPlayed, 3200))
				_exit(2);
			_exit(0);
		},
		::testing::ExitedWithCode(0), "");
}

TEST_F(SoundCard, AThemeEventPlaysTheThemesSound)
{
	if (!std::filesystem::exists("/usr/share/sounds/freedesktop/stereo/message-new-instant.oga"))
		GTEST_SKIP() << "the freedesktop sound theme is not installed";
	EXPECT_EQ(play_event_sound(nullptr, false, false), B_BAD_VALUE);
	EXPECT_EXIT(
		{
			UseDevice(FileDevice());
			sound_handle sound = play_event_sound("message-new-instant", false, false);
			if (sound <= 0 || wait_for_sound(sound) != B_OK)
				_exit(1);
			if (!WaitForPlayed(fPlayed, 1000))
				_exit(2);
			// An event the theme lacks is a failure, not silence reported as played.
			if (play_event_sound("no-such-event-anywhere", false, false) >= 0)
				_exit(3);
			_exit(0);
		},
		::testing::ExitedWithCode(0), "");
}

TEST_F(SoundCard, QueuedSoundsInTheBackgroundPlayOneAfterTheOther)
{
	EXPECT_EXIT(
		{
			UseDevice(FileDevice());
			std::string low = fHome + "/low.wav";
			std::string high = fHome + "/high.wav";
			write_wav(low, 300, 1111);
			write_wav(high, 300, 7777);
			entry_ref lowRef = ref_for(low);
			entry_ref highRef = ref_for(high);
			sound_handle first = play_sound(&lowRef, true, true, true);
			sound_handle second = play_sound(&highRef, true, true, true);
			if (first <= 0 || second <= 0 || first == second)
				_exit(1);
			if (wait_for_sound(first) != B_OK || wait_for_sound(second) != B_OK)
				_exit(2);
			// The device gives each stream it opens a file of its own, numbered in the order
			// they were opened: the first sound in the first file, wholly, the second after it.
			if (!WaitForPlayed(fPlayed, 2400 * 2) || !WaitForPlayed(fPlayed + ".0001", 2400 * 2))
				_exit(3);
			if (Samples(fPlayed) != std::vector<int16_t>(2400, 1111)
				|| Samples(fPlayed + ".0001") != std::vector<int16_t>(2400, 7777))
				_exit(4);
			_exit(0);
		},
		::testing::ExitedWithCode(0), "");
}

// Quietly: a status, and nothing on standard error.
TEST_F(SoundCard, WithoutADeviceTheCallerGetsAStatus)
{
	EXPECT_EXIT(
		{
			UseDevice("pcm.!default { type hw card \"nosuchcard\" }\n");
			entry_ref ref = ref_for(fSound);
			_exit(play_sound(&ref, true, true, true) == B_MEDIA_SYSTEM_FAILURE ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "^$");
}

TEST_F(SoundCard, FilesThatAreNotSoundAreRefused)
{
	EXPECT_EXIT(
		{
			UseDevice(FileDevice());
			std::string text = fHome + "/notes.wav";
			std::ofstream(text) << "not a sound at all, just words in a file\n";
			entry_ref textRef = ref_for(text);
			entry_ref missing = ref_for(fHome + "/missing.wav");
			if (play_sound(&textRef, true, true, true) != B_MEDIA_BAD_FORMAT)
				_exit(1);
			if (play_sound(&missing, true, true, true) != B_ENTRY_NOT_FOUND)
				_exit(2);
			if (play_sound(nullptr, true, true, true) != B_BAD_VALUE)
				_exit(3);
			_exit(0);
		},
		::testing::ExitedWithCode(0), "");
}
