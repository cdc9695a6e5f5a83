// play_sound and its queue on libcanberra. One canberra context serves the process; canberra
// plays each sound on a thread of its own and says when it has finished. Sounds that must queue
// are started one after the other by a thread of ours as each one before them finishes.

#include "MediaDefs.h"

#include <Entry.h>
#include <OS.h>
#include <Path.h>
#include <alsa/asoundlib.h>
#include <canberra.h>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Sound {
	uint32 id;
	// A file, or else the sound theme's event of that name.
	std::string path;
	std::string event;
	bool queued;
	bool finished = false;
	status_t result = B_OK;
};

// The player's state lives as long as the process: canberra's threads and the queue's may still
// be finishing a sound while the program's globals are torn down.
struct Player {
	std::mutex lock;
	std::condition_variable changed;
	ca_context* context = nullptr;
	int contextError = CA_SUCCESS;
	uint32 nextId = 1;
	std::map<uint32, std::shared_ptr<Sound>> sounds;
	// Queued sounds still to start, and whether one of the queue is playing now.
	std::deque<std::shared_ptr<Sound>> waiting;
	bool queueBusy = false;
	bool queueThreadStarted = false;
};

Player&
player()
{
	static Player* sPlayer = new Player;
	return *sPlayer;
}

status_t
status_for(int error)
{
	switch (error) {
		case CA_SUCCESS:
			return B_OK;
		case CA_ERROR_CANCELED:
			return B_CANCELED;
		case CA_ERROR_CORRUPT:
		case CA_ERROR_NOTSUPPORTED:
			return B_MEDIA_BAD_FORMAT;
		case CA_ERROR_OOM:
			return B_NO_MEMORY;
		case CA_ERROR_ACCESS:
			return B_PERMISSION_DENIED;
		default:
			// No driver, no device, no server, disconnected: nothing to play on.
			return B_MEDIA_SYSTEM_FAILURE;
	}
}

// ALSA reports every failed attempt on standard error; a machine without sound is not an error
// the user should read about in a terminal, the caller gets a status instead.
void
quiet_alsa(const char*, int, const char*, int, const char*, ...)
{
}

// With player().lock held.
ca_context*
context()
{
	if (player().context != nullptr || player().contextError != CA_SUCCESS)
		return player().context;
	snd_lib_error_set_handler(quiet_alsa);
	ca_context* made = nullptr;
	int error = ca_context_create(&made);
	if (error == CA_SUCCESS) {
		ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Vesk", NULL);
		error = ca_context_open(made);
	}
	if (error != CA_SUCCESS) {
		if (made != nullptr)
			ca_context_destroy(made);
		player().contextError = error;
		return nullptr;
	}
	player().context = made;
	return player().context;
}

// With player().lock held.
void
finish(const std::shared_ptr<Sound>& sound, status_t result)
{
	if (sound->finished)
		return;
	sound->finished = true;
	sound->result = result;
	if (sound->queued)
		player().queueBusy = false;
	player().changed.notify_all();
}

void
finished_playing(ca_context*, uint32_t id, int error, void*)
{
	std::lock_guard<std::mutex> guard(player().lock);
	auto found = player().sounds.find(id);
	if (found != player().sounds.end())
		finish(found->second, status_for(error));
}

// With player().lock held. Canberra does not call back from inside ca_context_play_full.
status_t
start(const std::shared_ptr<Sound>& sound)
{
	ca_context* playing = context();
	if (playing == nullptr)
		return status_for(player().contextError);
	ca_proplist* properties = nullptr;
	if (ca_proplist_create(&properties) != CA_SUCCESS)
		return B_NO_MEMORY;
	if (sound->event.empty()) {
		ca_proplist_sets(properties, CA_PROP_MEDIA_FILENAME, sound->path.c_str());
		ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
	} else {
		ca_proplist_sets(properties, CA_PROP_EVENT_ID, sound->event.c_str());
		ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "volatile");
	}
	if (sound->queued)
		player().queueBusy = true;
	int error = ca_context_play_full(playing, sound->id, properties, finished_playing, nullptr);
	ca_proplist_destroy(properties);
	if (error != CA_SUCCESS) {
		finish(sound, status_for(error));
		return status_for(error);
	}
	return B_OK;
}

void
run_queue()
{
	std::unique_lock<std::mutex> guard(player().lock);
	for (;;) {
		player().changed.wait(
			guard, [] { return !player().queueBusy && !player().waiting.empty(); });
		std::shared_ptr<Sound> next = player().waiting.front();
		player().waiting.pop_front();
		// A failure here has nobody to tell but the handle's waiters.
		start(next);
	}
}

// Starts or queues the sound made by fill, which sets what is played.
template <typename Fill>
sound_handle
play(bool queue, bool background, Fill fill)
{
	std::unique_lock<std::mutex> guard(player().lock);
	if (context() == nullptr)
		return status_for(player().contextError);
	auto sound = std::make_shared<Sound>();
	sound->id = player().nextId++;
	if (player().nextId > 0x7fffffff)
		player().nextId = 1;
	fill(*sound);
	sound->queued = queue;
	// Finished sounds are kept a while for wait_for_sound, not for ever.
	for (auto old = player().sounds.begin(); old != player().sounds.end();) {
		if (old->second->finished && sound->id - old->first > 64)
			old = player().sounds.erase(old);
		else
			old++;
	}
	player().sounds[sound->id] = sound;

	if (queue && (player().queueBusy || !player().waiting.empty())) {
		if (!player().queueThreadStarted) {
			player().queueThreadStarted = true;
			std::thread(run_queue).detach();
		}
		player().waiting.push_back(sound);
	} else {
		status_t status = start(sound);
		if (status != B_OK) {
			player().sounds.erase(sound->id);
			return status;
		}
	}
	if (!background)
		player().changed.wait(guard, [&] { return sound->finished; });
	return static_cast<sound_handle>(sound->id);
}

} // namespace

sound_handle
play_sound(const entry_ref* soundRef, bool, bool queue, bool background)
{
	if (soundRef == nullptr)
		return B_BAD_VALUE;
	BPath path(soundRef);
	if (path.InitCheck() != B_OK || access(path.Path(), R_OK) != 0)
		return B_ENTRY_NOT_FOUND;
	return play(queue, background, [&](Sound& sound) { sound.path = path.Path(); });
}

sound_handle
play_event_sound(const char* eventID, bool queue, bool background)
{
	if (eventID == nullptr || eventID[0] == '\0')
		return B_BAD_VALUE;
	return play(queue, background, [&](Sound& sound) { sound.event = eventID; });
}

status_t
stop_sound(sound_handle handle)
{
	std::lock_guard<std::mutex> guard(player().lock);
	auto found = player().sounds.find(static_cast<uint32>(handle));
	if (found == player().sounds.end())
		return B_BAD_VALUE;
	std::shared_ptr<Sound> sound = found->second;
	for (auto waiting = player().waiting.begin(); waiting != player().waiting.end(); waiting++) {
		if (*waiting == sound) {
			player().waiting.erase(waiting);
			finish(sound, B_CANCELED);
			return B_OK;
		}
	}
	if (!sound->finished && player().context != nullptr)
		ca_context_cancel(player().context, sound->id);
	return B_OK;
}

status_t
wait_for_sound(sound_handle handle)
{
	std::unique_lock<std::mutex> guard(player().lock);
	auto found = player().sounds.find(static_cast<uint32>(handle));
	if (found == player().sounds.end())
		return B_BAD_VALUE;
	std::shared_ptr<Sound> sound = found->second;
	player().changed.wait(guard, [&] { return sound->finished; });
	return sound->result;
}
