#include "ServerAnnouncer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <cstdarg>
#include <unistd.h>

const char* const ServerAnnouncer::kServiceType = "_vesk-icq._udp";

namespace {

// How long to wait before asking for the daemon's bus again when there is none at all.
const unsigned kRetrySeconds = 5;

std::string
default_name()
{
	char host[256] = {};
	if (gethostname(host, sizeof(host) - 1) != 0 || host[0] == '\0')
		return "Vesk server";
	return std::string("Vesk server on ") + host;
}

} // namespace

ServerAnnouncer::ServerAnnouncer(const std::string& name, uint16 port, FILE* log) :
	fName(name.empty() ? default_name() : name),
	fPort(port),
	fLog(log),
	fPoll(nullptr),
	fClient(nullptr),
	fGroup(nullptr),
	fRetry(nullptr),
	fWaitingSaid(false)
{
}

ServerAnnouncer::~ServerAnnouncer()
{
	Stop();
}

bool
ServerAnnouncer::Start(std::string* error)
{
	if (fPoll != nullptr)
		return true;
	fPoll = avahi_threaded_poll_new();
	if (fPoll == nullptr) {
		*error = "cannot make Avahi's event loop";
		return false;
	}
	// Nothing runs on the poll yet, so the first connection needs no lock.
	_Connect();
	if (avahi_threaded_poll_start(fPoll) < 0) {
		_Forget();
		avahi_threaded_poll_free(fPoll);
		fPoll = nullptr;
		*error = "cannot start Avahi's thread";
		return false;
	}
	return true;
}

void
ServerAnnouncer::Stop()
{
	if (fPoll == nullptr)
		return;
	avahi_threaded_poll_stop(fPoll);
	// Freeing the client frees its entry group, which withdraws the service.
	bool announced = !fAnnounced.empty();
	_Forget();
	if (fRetry != nullptr) {
		avahi_threaded_poll_get(fPoll)->timeout_free(fRetry);
		fRetry = nullptr;
	}
	avahi_threaded_poll_free(fPoll);
	fPoll = nullptr;
	if (announced)
		_Log("withdrew the announcement");
}

void
ServerAnnouncer::_Connect()
{
	int error = 0;
	// NO_FAIL: with the bus up but no daemon on it, the client waits for one to appear.
	AvahiClient* client = avahi_client_new(
		avahi_threaded_poll_get(fPoll), AVAHI_CLIENT_NO_FAIL, &_ClientChanged, this, &error);
	if (client == nullptr) {
		if (!fWaitingSaid) {
			_Log("no Avahi daemon is reachable (%s); serving on, and announcing once one is",
				avahi_strerror(error));
			fWaitingSaid = true;
		}
		_RetryLater();
		return;
	}
	fClient = client;
}

void
ServerAnnouncer::_RetryLater()
{
	struct timeval when;
	avahi_elapse_time(&when, kRetrySeconds * 1000, 0);
	const AvahiPoll* poll = avahi_threaded_poll_get(fPoll);
	if (fRetry == nullptr)
		fRetry = poll->timeout_new(poll, &when, &_RetryConnect, this);
	else
		poll->timeout_update(fRetry, &when);
}

void
ServerAnnouncer::_RetryConnect(AvahiTimeout*, void* self)
{
	ServerAnnouncer* announcer = static_cast<ServerAnnouncer*>(self);
	// Stays armed only when the next attempt fails too.
	avahi_threaded_poll_get(announcer->fPoll)->timeout_update(announcer->fRetry, nullptr);
	if (announcer->fClient == nullptr)
		announcer->_Connect();
}

void
ServerAnnouncer::_ClientChanged(AvahiClient* client, AvahiClientState state, void* self)
{
	ServerAnnouncer* announcer = static_cast<ServerAnnouncer*>(self);
	switch (state) {
		case AVAHI_CLIENT_S_RUNNING:
			// May come from inside avahi_client_new, before fClient is set.
			announcer->fWaitingSaid = false;
			announcer->_Publish(client);
			break;
		case AVAHI_CLIENT_S_COLLISION:
		case AVAHI_CLIENT_S_REGISTERING:
			// The daemon's host name changes: the records go until it is settled.
			if (announcer->fGroup != nullptr)
				avahi_entry_group_reset(announcer->fGroup);
			break;
		case AVAHI_CLIENT_CONNECTING:
			// The daemon went away (or is not there yet); what it held went with it.
			if (announcer->fGroup != nullptr) {
				avahi_entry_group_free(announcer->fGroup);
				announcer->fGroup = nullptr;
			}
			if (!announcer->fAnnounced.empty())
				announcer->_Log("the Avahi daemon went away; announcing again once it is back");
			else if (!announcer->fWaitingSaid)
				announcer->_Log(
					"no Avahi daemon is running; serving on, and announcing once one is");
			announcer->fWaitingSaid = true;
			announcer->fAnnounced.clear();
			break;
		case AVAHI_CLIENT_FAILURE: {
			int error = avahi_client_errno(client);
			announcer->_Log("lost the Avahi daemon (%s); announcing again once one is back",
				avahi_strerror(error));
			announcer->fWaitingSaid = true;
			announcer->fAnnounced.clear();
			// A client that failed stays failed: start over with a new one.
			if (announcer->fClient == client) {
				announcer->_Forget();
				announcer->_Connect();
			}
			break;
		}
	}
}

void
ServerAnnouncer::_Publish(AvahiClient* client)
{
	if (fGroup == nullptr) {
		fGroup = avahi_entry_group_new(client, &_GroupChanged, this);
		if (fGroup == nullptr) {
			_Log("cannot announce: %s", avahi_strerror(avahi_client_errno(client)));
			return;
		}
	}
	if (!avahi_entry_group_is_empty(fGroup))
		return;
	// The clients speak IPv4 to the server: announce the IPv4 address only.
	for (;;) {
		int result = avahi_entry_group_add_service(fGroup, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
			AvahiPublishFlags(0), fName.c_str(), kServiceType, nullptr, nullptr, fPort, "txtvers=1",
			"product=vesk-server", "protocol=icq-v4", nullptr);
		if (result == AVAHI_ERR_COLLISION) {
			char* other = avahi_alternative_service_name(fName.c_str());
			_Log("the name \"%s\" is taken here; trying \"%s\"", fName.c_str(), other);
			fName = other;
			avahi_free(other);
			continue;
		}
		if (result < 0) {
			_Log("cannot announce: %s", avahi_strerror(result));
			avahi_entry_group_reset(fGroup);
			return;
		}
		break;
	}
	int result = avahi_entry_group_commit(fGroup);
	if (result < 0)
		_Log("cannot announce: %s", avahi_strerror(result));
}

void
ServerAnnouncer::_GroupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self)
{
	ServerAnnouncer* announcer = static_cast<ServerAnnouncer*>(self);
	// May come from inside avahi_entry_group_new, before fGroup is set.
	if (announcer->fGroup == nullptr)
		announcer->fGroup = group;
	switch (state) {
		case AVAHI_ENTRY_GROUP_ESTABLISHED:
			announcer->fAnnounced = announcer->fName;
			announcer->_Log("announced as \"%s\" (%s, port %u)", announcer->fName.c_str(),
				kServiceType, announcer->fPort);
			break;
		case AVAHI_ENTRY_GROUP_COLLISION:
			announcer->_Collided();
			break;
		case AVAHI_ENTRY_GROUP_FAILURE:
			announcer->_Log("the announcement failed: %s",
				avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
			break;
		default:
			break;
	}
}

void
ServerAnnouncer::_Collided()
{
	char* other = avahi_alternative_service_name(fName.c_str());
	_Log("another service on the LAN is called \"%s\"; announcing as \"%s\"", fName.c_str(), other);
	fName = other;
	avahi_free(other);
	fAnnounced.clear();
	AvahiClient* client = avahi_entry_group_get_client(fGroup);
	avahi_entry_group_reset(fGroup);
	_Publish(client);
}

void
ServerAnnouncer::_Forget()
{
	if (fClient != nullptr)
		avahi_client_free(fClient);
	fClient = nullptr;
	fGroup = nullptr;
	fAnnounced.clear();
}

void
ServerAnnouncer::_Log(const char* format, ...)
{
	if (fLog == nullptr)
		return;
	va_list arguments;
	va_start(arguments, format);
	fputs("vesk-server: ", fLog);
	vfprintf(fLog, format, arguments);
	fputc('\n', fLog);
	va_end(arguments);
	fflush(fLog);
}
