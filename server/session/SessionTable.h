#ifndef SESSION_TABLE_H
#define SESSION_TABLE_H

// Who is on line: the current session of each UIN and of each address, and the contact lists that
// decide who hears about whom. Read on every packet, written on logins, logouts and contact
// changes, so it is behind one reader-writer lock.

#include "ClientSession.h"

#include <memory>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

typedef std::shared_ptr<ClientSession> SessionRef;

class SessionTable {
public:
	SessionRef ByAddress(uint64 key) const;
	SessionRef ByUIN(uint32 uin) const;

	// Makes the session its UIN's and its address's current one; returns the session it replaces
	// for that UIN (or null). The user's contact list stays. Another user's session at the same
	// address is the caller's to end first.
	SessionRef Install(const SessionRef& session);
	// Forgets the session; true when it was its UIN's current one, and then the user's contact
	// list goes too. A late logout of a replaced session removes nothing.
	bool Remove(const SessionRef& session);

	// Adds to the user's contact list, up to `limit` contacts (*refused: how many did not fit);
	// returns the current sessions of the added contacts.
	std::vector<SessionRef> AddContacts(
		uint32 watcher, const std::vector<uint32>& contacts, size_t limit, size_t* refused);
	// The current sessions of everyone whose contact list names the user.
	std::vector<SessionRef> WatchersOf(uint32 uin) const;
	std::vector<SessionRef> All() const;
	size_t Count() const;

private:
	mutable std::shared_mutex fLock;
	std::unordered_map<uint32, SessionRef> fByUIN;
	std::unordered_map<uint64, SessionRef> fByAddress;
	std::unordered_map<uint32, std::set<uint32>> fContacts; // user -> the UINs on their list
	std::unordered_map<uint32, std::set<uint32>> fWatchers; // user -> who lists them
};

#endif // SESSION_TABLE_H
