#ifndef VESK_USER_STORE_H
#define VESK_USER_STORE_H

// The login server's users and their stored messages in one SQLite file, in write-ahead-log mode so
// that every thread's own connection reads while one writes. One process at a time has the file:
// another one's connection waits for it, then fails. Every statement is prepared once with
// bound parameters and kept open for the life of the connection. Passwords are kept only as the
// Argon2id strings VeskPasswordHash makes.

#include <SupportDefs.h>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct UserRecord {
	uint32 uin = 0;
	std::string passwordHash;
	std::string nick;
	std::string first;
	std::string last;
	std::string email;
	bool authorization = false; // others must ask before adding this user
};

struct StoredMessage {
	int64 id = 0;
	uint32 sender = 0;
	uint16 type = 0;
	std::string text;
	int64 sent = 0; // seconds since the epoch
};

class VeskUserStore {
public:
	VeskUserStore();
	~VeskUserStore();

	VeskUserStore(const VeskUserStore&) = delete;
	VeskUserStore& operator=(const VeskUserStore&) = delete;

	enum Checkpoints {
		kCheckpointWhenFull, // SQLite's own: the committing connection copies the log back
		kCheckpointElsewhere // never here: the server's receive threads must not wait for a sync
	};

	// Creates the file (owner-only) and its tables when missing.
	bool Open(
		const std::string& path, std::string* error, Checkpoints checkpoints = kCheckpointWhenFull);
	// Copies what the write-ahead log holds back into the database, as far as readers allow.
	bool Checkpoint();

	const std::string&
	LastError() const
	{
		return fError;
	}

	// False when the UIN is taken or the write fails (LastError says which).
	bool AddUser(const UserRecord& user);
	// Also drops the messages stored for the user. False when there was no such user.
	bool RemoveUser(uint32 uin);
	// False also when the read failed: ReadFailed() then tells a damaged file from no such user.
	bool FindUser(uint32 uin, UserRecord* out);

	bool
	ReadFailed() const
	{
		return fReadFailed;
	}

	// SQLite's integrity check (quick: without matching the indexes to their tables): empty
	// when the file is sound, else what is wrong, a line each.
	std::string IntegrityProblems(bool quick = false);
	// A consistent copy of the database, taken while others write (SQLite's online backup), in
	// a new owner-only file.
	bool Backup(const std::string& path);
	std::vector<UserRecord> ListUsers();
	// Empty criteria match anything; the others match the start of the field, ignoring case in
	// every script.
	// All four empty finds nobody.
	std::vector<UserRecord> SearchUsers(const std::string& nick, const std::string& first,
		const std::string& last, const std::string& email, int limit);
	// The highest UIN in use, 0 when none.
	uint32 HighestUIN();

	// id: the row's, chosen by the caller so that it is known before the row is written (0: the
	// next free one). In a batch the row is written at the commit.
	bool StoreMessage(uint32 recipient, uint32 sender, uint16 type, const std::string& text,
		int64 sent, int64 id = 0);
	// Messages for the recipient with an id above afterId and below beforeId, oldest first.
	std::vector<StoredMessage> MessagesFor(
		uint32 recipient, int64 afterId, int limit, int64 beforeId = INT64_MAX);
	// Whether one more message of that size keeps the recipient within the quota (0: no limit),
	// counting what the batch has still to write. Costs a scan of at most maxCount rows; the
	// bytes are summed only when messages of at most largest bytes could exceed maxBytes.
	bool WithinQuota(
		uint32 recipient, size_t bytes, int64 maxCount, int64 maxBytes, size_t largest);
	int64 CountMessagesFor(uint32 recipient);
	// In a batch, at the commit; a row stored in the same batch is then never written at all.
	bool DeleteMessage(int64 id);
	// The highest message id ever given out, so that new ones follow it.
	int64 HighestMessageId();

	// Who a user who must be asked has allowed to see them on line (by granting a request); a
	// denial takes it back. In a batch, at the commit.
	bool SetAuthorized(uint32 owner, uint32 allowed, bool authorized);
	std::vector<uint32> AuthorizedBy(uint32 owner);

	// Messages stored and deleted between the two are kept and written at the commit in one
	// transaction, under the writers' lock when one is set: a shard commits once per batch of
	// datagrams, and holds SQLite's write lock only as long as the writing takes, so the others
	// never wait in SQLite's busy handler. False when a write of the batch or its COMMIT failed:
	// the whole batch is rolled back and LastError says why. The next batch tries again, so
	// writing resumes once the disk has room.
	void BeginBatch();
	bool CommitBatch();

	// Shared by every connection of one process.
	void
	SetWriteLock(std::mutex* lock)
	{
		fWriteLock = lock;
	}

	// Writes done in the current batch so far: a packet whose handling wrote is acknowledged only
	// once the batch is committed.
	bool
	InBatch() const
	{
		return fInBatch;
	}

	int64
	BatchWrites() const
	{
		return static_cast<int64>(fPending.size());
	}

	// Whether the batch has anything left to write (a row stored and deleted in it is not).
	bool HasPendingWrites() const;
	// A row stored in this batch is not written after all; false when it is not waiting here.
	bool CancelStore(int64 id);

private:
	struct PendingWrite {
		enum Kind { kStore, kDelete, kAuthorize, kUnauthorize };

		Kind kind = kDelete;
		bool cancelled = false;
		int64 id = 0;
		uint32 recipient = 0;
		uint32 sender = 0;
		uint16 type = 0;
		std::string text;
		int64 sent = 0;
	};

	bool _BindWrite(const PendingWrite& write, sqlite3_stmt** statement);
	bool _Prepare(sqlite3_stmt** statement, const char* sql);
	bool _Execute(const char* sql);
	bool _Step(sqlite3_stmt* statement); // runs to completion and resets
	void _Fail(const char* what);
	void _ReadUser(sqlite3_stmt* statement, UserRecord* out);
	void _Close();

	sqlite3* fDatabase;
	bool fInBatch;
	bool fReadFailed = false;
	std::string fPath;
	std::vector<PendingWrite> fPending;
	std::unordered_map<int64, size_t> fPendingStores; // id -> index in fPending
	std::mutex* fWriteLock;
	std::string fError;
	sqlite3_stmt* fRollback;

	sqlite3_stmt* fAddUser;
	sqlite3_stmt* fRemoveUser;
	sqlite3_stmt* fRemoveMessagesOf;
	sqlite3_stmt* fFindUser;
	sqlite3_stmt* fListUsers;
	sqlite3_stmt* fHighestUIN;
	sqlite3_stmt* fStoreMessage;
	sqlite3_stmt* fMessagesFor;
	sqlite3_stmt* fCountMessagesFor;
	sqlite3_stmt* fCountOf;
	sqlite3_stmt* fBytesOf;
	sqlite3_stmt* fDeleteMessage;
	sqlite3_stmt* fAuthorize;
	sqlite3_stmt* fUnauthorize;
	sqlite3_stmt* fAuthorizedBy;
	sqlite3_stmt* fBegin;
	sqlite3_stmt* fCommit;
};

#endif // VESK_USER_STORE_H
