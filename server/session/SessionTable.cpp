/*
 * Keeps two pairs of maps in step under one lock: sessions by UIN and by address, and contact
 * lists with their reverse. Lookups take the lock shared and hand out shared pointers, so callers
 * use the sessions after it is released. Install and Remove compare session pointers, not just
 * keys, because an entry may already belong to a newer session.
 */
#include "SessionTable.h"

#include <mutex>

SessionRef
SessionTable::ByAddress(uint64 key) const
{
	std::shared_lock<std::shared_mutex> guard(fLock);
	auto found = fByAddress.find(key);
	return found != fByAddress.end() ? found->second : nullptr;
}

SessionRef
SessionTable::ByUIN(uint32 uin) const
{
	std::shared_lock<std::shared_mutex> guard(fLock);
	auto found = fByUIN.find(uin);
	return found != fByUIN.end() ? found->second : nullptr;
}

SessionRef
SessionTable::Install(const SessionRef& session)
{
	std::unique_lock<std::shared_mutex> guard(fLock);
	SessionRef replaced;
	auto found = fByUIN.find(session->UIN());
	if (found != fByUIN.end()) {
		replaced = found->second;
		auto address = fByAddress.find(replaced->AddressKey());
		// The address may have passed to a different session since; that entry must stay.
		if (address != fByAddress.end() && address->second == replaced)
			fByAddress.erase(address);
	}
	fByUIN[session->UIN()] = session;
	fByAddress[session->AddressKey()] = session;
	return replaced;
}

bool
SessionTable::Remove(const SessionRef& session)
{
	std::unique_lock<std::shared_mutex> guard(fLock);
	auto address = fByAddress.find(session->AddressKey());
	if (address != fByAddress.end() && address->second == session)
		fByAddress.erase(address);
	auto found = fByUIN.find(session->UIN());
	// A replaced session stops here, so its successor keeps the contact list and the reverse
	// entries.
	if (found == fByUIN.end() || found->second != session)
		return false;
	fByUIN.erase(found);
	auto contacts = fContacts.find(session->UIN());
	if (contacts != fContacts.end()) {
		// Undoes the reverse entries, dropping sets that become empty so that fWatchers does not
		// grow with every contact ever listed.
		for (uint32 contact : contacts->second) {
			auto watchers = fWatchers.find(contact);
			if (watchers == fWatchers.end())
				continue;
			watchers->second.erase(session->UIN());
			if (watchers->second.empty())
				fWatchers.erase(watchers);
		}
		fContacts.erase(contacts);
	}
	return true;
}

std::vector<SessionRef>
SessionTable::AddContacts(
	uint32 watcher, const std::vector<uint32>& contacts, size_t limit, size_t* refused)
{
	*refused = 0;
	std::unique_lock<std::shared_mutex> guard(fLock);
	std::vector<SessionRef> online;
	// Only a user on line keeps a list; a packet racing a logout must not leave one behind.
	if (fByUIN.count(watcher) == 0)
		return online;
	std::set<uint32>& list = fContacts[watcher];
	for (uint32 contact : contacts) {
		// Contacts already listed pass even when the list is full. With limit 2, list {5} and
		// contacts 5, 7, 9: 5 passes, 7 fits, 9 is refused, and *refused is 1.
		if (list.count(contact) == 0 && list.size() >= limit) {
			(*refused)++;
			continue;
		}
		list.insert(contact);
		fWatchers[contact].insert(watcher);
		auto found = fByUIN.find(contact);
		if (found != fByUIN.end())
			online.push_back(found->second);
	}
	return online;
}

std::vector<SessionRef>
SessionTable::WatchersOf(uint32 uin) const
{
	std::shared_lock<std::shared_mutex> guard(fLock);
	std::vector<SessionRef> watchers;
	auto found = fWatchers.find(uin);
	if (found == fWatchers.end())
		return watchers;
	for (uint32 watcher : found->second) {
		auto session = fByUIN.find(watcher);
		// Users who list themselves are not their own watchers.
		if (session != fByUIN.end() && watcher != uin)
			watchers.push_back(session->second);
	}
	return watchers;
}

std::vector<SessionRef>
SessionTable::All() const
{
	std::shared_lock<std::shared_mutex> guard(fLock);
	std::vector<SessionRef> sessions;
	sessions.reserve(fByUIN.size());
	for (const auto& [uin, session] : fByUIN)
		sessions.push_back(session);
	return sessions;
}

size_t
SessionTable::Count() const
{
	std::shared_lock<std::shared_mutex> guard(fLock);
	return fByUIN.size();
}
