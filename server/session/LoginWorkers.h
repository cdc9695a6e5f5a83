#ifndef LOGIN_WORKERS_H
#define LOGIN_WORKERS_H

// A small pool of threads that check passwords (Argon2id, tens of milliseconds each) off the
// receive path and then finish the login: the shards only queue the request and go on relaying.
// Each worker has its own store connection and answers on the socket of the shard that heard the
// login, so the client's datagrams keep going through one socket.

#include "ClientSession.h"
#include "LoginTiming.h"
#include "VeskClientPacket.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <thread>
#include <vector>

class ServerCore;

struct LoginJob {
	enum Kind { kLogin, kRegister };

	Kind kind = kLogin;
	sockaddr_in from = {};
	uint32 uin = 0;
	LoginFields login;
	int shard = 0;
	int64 received = 0; // microseconds, when the shard read it
	int64 notBefore = 0; // a UIN that failed often is checked only from then on
	HeldAck ack; // of the login datagram: sent only once the password is known to be right
	uint64 fingerprint = 0; // of the datagram, to know the client's copies of a refused one
};

class LoginWorkers {
public:
	enum SubmitResult { kQueued, kRepeat, kFull };

	LoginWorkers(ServerCore& core, int count);
	~LoginWorkers();

	bool Start(std::string* error);
	void Stop();

	// kRepeat: a login from the same IP address for the same UIN is already waiting: one check at
	// a time each, whatever else the logins carry.
	SubmitResult Submit(LoginJob&& job);

	// Whether a login from that address (and port) is waiting for its check.
	bool IsPending(uint64 addressKey);

	enum Pending { kNotPending, kPendingCopy, kPendingOther };

	// Whether a login from that IP address for the UIN is; kPendingCopy when it came from the
	// same port with the same client time (the client sent it again).
	Pending PendingLogin(const sockaddr_in& from, uint32 uin, uint32 time);

	// The most recent password logins, oldest first.
	std::vector<LoginTiming> RecentLogins();

private:
	void _Run(int index);
	static std::pair<uint32, uint32> _KeyOf(const LoginJob& job);
	// With fLock held: the first job due by now, or the time the next one is due.
	bool _TakeDue(int64 now, LoginJob* job, int64* next);

	ServerCore& fCore;
	const int fCount;
	std::vector<std::thread> fThreads;

	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<LoginJob> fJobs;
	// (IP address, UIN) -> (address key, client time) of the login being checked
	std::map<std::pair<uint32, uint32>, std::pair<uint64, uint32>> fPending;
	std::multiset<uint64> fPendingAddresses;
	std::deque<LoginTiming> fTimings;
	bool fStopping;
	int fReady;
	int fFailed;
	std::string fError;
};

#endif // LOGIN_WORKERS_H
