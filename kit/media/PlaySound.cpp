// play_sound and its queue on libcanberra. One canberra context serves the process; canberra
// plays each sound on a thread of its own and says when it has finished. Sounds that must queue
// are started one after the other by a thread of ours as each one before them finishes.

#include "MediaDefs.h"

#include <Entry.h>
#include <OS.h>
#include <Path.h>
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
	std::string path;
	bool queued;
	bool finished = false;
	status_t result = B_OK;
};

std::mutex sLock;
std::condition_variable sChanged;
ca_context* sContext = nullptr;
int sContextError = CA_SUCCESS;
uint32 sNextId = 1;
std::map<uint32, std::shared_ptr<Sound>> sSounds;
// Queued sounds still to start, and whether one of the queue is playing now.
std::deque<std::shared_ptr<Sound>> sWaiting;
bool sQueueBusy = false;
bool sQueueThreadStarted = false;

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

// With sLock held.
ca_context*
context()
{
	if (sContext != nullptr || sContextError != CA_SUCCESS)
		return sContext;
	ca_context* made = nullptr;
	int error = ca_context_create(&made);
	if (error == CA_SUCCESS) {
		ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Vesk", NULL);
		error = ca_context_open(made);
	}
	if (error != CA_SUCCESS) {
		if (made != nullptr)
			ca_context_destroy(made);
		sContextError = error;
		return nullptr;
	}
	sContext = made;
	return sContext;
}

// With sLock held.
void
finish(const std::shared_ptr<Sound>& sound, status_t result)
{
	if (sound->finished)
		return;
	sound->finished = true;
	sound->result = result;
	if (sound->queued)
		sQueueBusy = false;
	sChanged.notify_all();
}

void
finished_playing(ca_context*, uint32_t id, int error, void*)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sSounds.find(id);
	if (found != sSounds.end())
		finish(found->second, status_for(error));
}

// With sLock held. Canberra does not call back from inside ca_context_play_full.
status_t
start(const std::shared_ptr<Sound>& sound)
{
	ca_context* player = context();
	if (player == nullptr)
		return status_for(sContextError);
	ca_proplist* properties = nullptr;
	if (ca_proplist_create(&properties) != CA_SUCCESS)
		return B_NO_MEMORY;
	ca_proplist_sets(properties, CA_PROP_MEDIA_FILENAME, sound->path.c_str());
	ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
	if (sound->queued)
		sQueueBusy = true;
	int error = ca_context_play_full(player, sound->id, properties, finished_playing, nullptr);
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
	std::unique_lock<std::mutex> guard(sLock);
	for (;;) {
		sChanged.wait(guard, [] { return !sQueueBusy && !sWaiting.empty(); });
		std::shared_ptr<Sound> next = sWaiting.front();
		sWaiting.pop_front();
		// A failure here has nobody to tell but the handle's waiters.
		start(next);
	}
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

	std::unique_lock<std::mutex> guard(sLock);
	if (context() == nullptr)
		return status_for(sContextError);
	auto sound = std::make_shared<Sound>();
	sound->id = sNextId++;
	if (sNextId > 0x7fffffff)
		sNextId = 1;
	sound->path = path.Path();
	sound->queued = queue;
	// Finished sounds are kept a while for wait_for_sound, not for ever.
	for (auto old = sSounds.begin(); old != sSounds.end();) {
		if (old->second->finished && sound->id - old->first > 64)
			old = sSounds.erase(old);
		else
			old++;
	}
	sSounds[sound->id] = sound;

	if (queue && (sQueueBusy || !sWaiting.empty())) {
		if (!sQueueThreadStarted) {
			sQueueThreadStarted = true;
			std::thread(run_queue).detach();
		}
		sWaiting.push_back(sound);
	} else {
		status_t status = start(sound);
		if (status != B_OK) {
			sSounds.erase(sound->id);
			return status;
		}
	}
	if (!background)
		sChanged.wait(guard, [&] { return sound->finished; });
	return static_cast<sound_handle>(sound->id);
}

status_t
stop_sound(sound_handle handle)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sSounds.find(static_cast<uint32>(handle));
	if (found == sSounds.end())
		return B_BAD_VALUE;
	std::shared_ptr<Sound> sound = found->second;
	for (auto waiting = sWaiting.begin(); waiting != sWaiting.end(); waiting++) {
		if (*waiting == sound) {
			sWaiting.erase(waiting);
			finish(sound, B_CANCELED);
			return B_OK;
		}
	}
	if (!sound->finished && sContext != nullptr)
		ca_context_cancel(sContext, sound->id);
	return B_OK;
}

status_t
wait_for_sound(sound_handle handle)
{
	std::unique_lock<std::mutex> guard(sLock);
	auto found = sSounds.find(static_cast<uint32>(handle));
	if (found == sSounds.end())
		return B_BAD_VALUE;
	std::shared_ptr<Sound> sound = found->second;
	sChanged.wait(guard, [&] { return sound->finished; });
	return sound->result;
}
