/*
 * Keeps users, their waiting messages and their authorizations in SQLite through one connection
 * and a set of statements that stay prepared from Open until _Close. Outside a batch a write is
 * bound and stepped at once. Inside one, message stores, message deletes and authorization changes
 * only queue in fPending, and CommitBatch later binds them in queue order within one transaction.
 * Adding and removing users bypasses the queue. Reads go straight to the database, so a queued
 * write is not in their results until the commit. Methods that fail record the reason in fError,
 * and Open must succeed before the others do any work.
 */
#include "VeskUserStore.h"

#include "FoldedSearch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Run at each Open, and harmless on an existing file: IF NOT EXISTS leaves a table that is there
// as it is, so a column added here does not reach older files. The index on (recipient, id) lets
// MessagesFor read one recipient's rows already in id order. AUTOINCREMENT makes SQLite remember
// the highest id used, which HighestMessageId depends on.
const char kSchema[] = "CREATE TABLE IF NOT EXISTS users ("
					   " uin INTEGER PRIMARY KEY,"
					   " password_hash TEXT NOT NULL,"
					   " nick TEXT NOT NULL DEFAULT '',"
					   " first TEXT NOT NULL DEFAULT '',"
					   " last TEXT NOT NULL DEFAULT '',"
					   " email TEXT NOT NULL DEFAULT '',"
					   " needs_authorization INTEGER NOT NULL DEFAULT 0);"
					   "CREATE TABLE IF NOT EXISTS offline_messages ("
					   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
					   " recipient INTEGER NOT NULL,"
					   " sender INTEGER NOT NULL,"
					   " type INTEGER NOT NULL,"
					   " text BLOB NOT NULL,"
					   " sent INTEGER NOT NULL);"
					   "CREATE INDEX IF NOT EXISTS offline_by_recipient"
					   " ON offline_messages (recipient, id);"
					   "CREATE TABLE IF NOT EXISTS authorizations ("
					   " owner INTEGER NOT NULL,"
					   " allowed INTEGER NOT NULL,"
					   " PRIMARY KEY (owner, allowed)) WITHOUT ROWID;";

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go before the step. The length
// is passed, so an empty string is bound as empty text and not as NULL, which the NOT NULL columns
// would refuse.
void
bind_text(sqlite3_stmt* statement, int index, const std::string& text)
{
	sqlite3_bind_text(
		statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The blob is asked for before its size, the order SQLite wants, so that no conversion comes
// between the two. The pointer is null for NULL and for a zero-length blob, and both become an
// empty string. The bytes are copied because the next step or reset invalidates them.
std::string
column_text(sqlite3_stmt* statement, int column)
{
	const void* bytes = sqlite3_column_blob(statement, column);
	int size = sqlite3_column_bytes(statement, column);
	return bytes != nullptr ? std::string(static_cast<const char*>(bytes), size) : std::string();
}

} // namespace

// Every handle starts null because Open calls _Close first, even on a new object, and _Close
// finalizes whatever the members hold.
VeskUserStore::VeskUserStore() :
	fDatabase(nullptr),
	fInBatch(false),
	fWriteLock(nullptr),
	fRollback(nullptr),
	fAddUser(nullptr),
	fRemoveUser(nullptr),
	fRemoveMessagesOf(nullptr),
	fFindUser(nullptr),
	fListUsers(nullptr),
	fHighestUIN(nullptr),
	fStoreMessage(nullptr),
	fMessagesFor(nullptr),
	fCountMessagesFor(nullptr),
	fCountOf(nullptr),
	fBytesOf(nullptr),
	fDeleteMessage(nullptr),
	fAuthorize(nullptr),
	fUnauthorize(nullptr),
	fAuthorizedBy(nullptr),
	fBegin(nullptr),
	fCommit(nullptr)
{
}

// A batch still open here is dropped with its queue; only CommitBatch writes it.
VeskUserStore::~VeskUserStore()
{
	_Close();
}

bool
VeskUserStore::Open(const std::string& path, std::string* error, Checkpoints checkpoints)
{
	// Opening again replaces the earlier connection and discards its uncommitted batch.
	_Close();
	// Password hashes live here: the file is the owner's alone from its first byte. Made only when
	// missing: closing a descriptor of the file would drop the POSIX locks this process's other
	// connections hold on it, and another process (an administration command) would then take
	// the write-ahead log for unused and delete it under the server.
	struct stat status;
	if (stat(path.c_str(), &status) != 0) {
		// O_EXCL fails with EEXIST when another process made the file after the stat; that is no
		// error, since SQLite can open the file all the same.
		int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (fd < 0 && errno != EEXIST) {
			fError = "cannot open " + path;
			if (error != nullptr)
				*error = fError;
			return false;
		}
		if (fd >= 0)
			close(fd);
	}

	// unix-excl: the process that uses the file holds it alone, and the write-ahead log's index
	// lives in that process's memory, not in a shared-memory file mapped in. A mapped file that
	// can no longer be written (made immutable, say) is a SIGBUS; a write refused is an error the
	// batch reports. The connections of one process share the lock and the index.
	if (sqlite3_open_v2(path.c_str(), &fDatabase,
			SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, "unix-excl")
		!= SQLITE_OK) {
		// SQLite usually hands back a connection even when opening fails, and the message is read
		// from it, so _Fail has to come before _Close.
		_Fail("open");
		if (error != nullptr)
			*error = fError;
		_Close();
		return false;
	}
	sqlite3_busy_timeout(fDatabase, 5000);
	fPath = path;
	// The chain stops at the first failure, with fError set by the step that failed. The order
	// matters: the tables must exist before statements that name them can be prepared. With
	// synchronous=NORMAL in write-ahead-log mode a power loss may undo the latest commits but does
	// not damage the file. Autocheckpointing is turned off only for kCheckpointElsewhere; then the
	// log is copied back when something calls Checkpoint.
	bool ok = _Execute("PRAGMA journal_mode=WAL") && _Execute("PRAGMA synchronous=NORMAL")
		&& _Execute("PRAGMA foreign_keys=ON")
		&& (checkpoints == kCheckpointWhenFull || _Execute("PRAGMA wal_autocheckpoint=0"))
		&& _Execute(kSchema) && install_folded_search(fDatabase, &fError)
		&& _Prepare(&fAddUser,
			"INSERT INTO users (uin, password_hash, nick, first, last, email, needs_authorization)"
			" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
		&& _Prepare(&fRemoveUser, "DELETE FROM users WHERE uin = ?1")
		&& _Prepare(&fRemoveMessagesOf, "DELETE FROM offline_messages WHERE recipient = ?1")
		&& _Prepare(&fFindUser,
			"SELECT uin, password_hash, nick, first, last, email, needs_authorization FROM users"
			" WHERE uin = ?1")
		&& _Prepare(&fListUsers,
			"SELECT uin, password_hash, nick, first, last, email, needs_authorization FROM users"
			" ORDER BY uin")
		&& _Prepare(&fHighestUIN, "SELECT COALESCE(MAX(uin), 0) FROM users")
		&& _Prepare(&fStoreMessage,
			"INSERT INTO offline_messages (recipient, sender, type, text, sent, id)"
			" VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
		&& _Prepare(&fMessagesFor,
			"SELECT id, sender, type, text, sent FROM offline_messages"
			" WHERE recipient = ?1 AND id > ?2 AND id < ?4 ORDER BY id LIMIT ?3")
		&& _Prepare(
			&fCountMessagesFor, "SELECT COUNT(*) FROM offline_messages WHERE recipient = ?1")
		&& _Prepare(&fCountOf,
			"SELECT COUNT(*) FROM (SELECT 1 FROM offline_messages WHERE recipient = ?1 LIMIT ?2)")
		&& _Prepare(&fBytesOf,
			"SELECT COALESCE(SUM(LENGTH(text)), 0) FROM offline_messages WHERE recipient = ?1")
		&& _Prepare(&fDeleteMessage, "DELETE FROM offline_messages WHERE id = ?1")
		&& _Prepare(
			&fAuthorize, "INSERT OR IGNORE INTO authorizations (owner, allowed) VALUES (?1, ?2)")
		&& _Prepare(&fUnauthorize, "DELETE FROM authorizations WHERE owner = ?1 AND allowed = ?2")
		&& _Prepare(&fAuthorizedBy, "SELECT allowed FROM authorizations WHERE owner = ?1")
		&& _Prepare(&fBegin, "BEGIN IMMEDIATE") && _Prepare(&fCommit, "COMMIT")
		&& _Prepare(&fRollback, "ROLLBACK");
	if (!ok) {
		if (error != nullptr)
			*error = fError;
		// Finalizes the statements prepared before the failure. fError survives _Close, so
		// LastError and IntegrityProblems can still tell why the store is not open.
		_Close();
		return false;
	}
	return true;
}

bool
VeskUserStore::AddUser(const UserRecord& user)
{
	if (fDatabase == nullptr)
		return false;
	// Bound as 64 bits because a uint32 above 2147483647 would turn negative in an int.
	sqlite3_bind_int64(fAddUser, 1, user.uin);
	bind_text(fAddUser, 2, user.passwordHash);
	bind_text(fAddUser, 3, user.nick);
	bind_text(fAddUser, 4, user.first);
	bind_text(fAddUser, 5, user.last);
	bind_text(fAddUser, 6, user.email);
	sqlite3_bind_int(fAddUser, 7, user.authorization ? 1 : 0);
	// Stepped here and not through _Step, because a taken UIN must be told from other failures and
	// is not worth a line on stderr.
	int result = sqlite3_step(fAddUser);
	sqlite3_reset(fAddUser);
	sqlite3_clear_bindings(fAddUser);
	// Every text is bound non-null, so the primary key is what the insert can collide with.
	if (result == SQLITE_CONSTRAINT) {
		fError = "UIN " + std::to_string(user.uin) + " is already taken";
		return false;
	}
	if (result != SQLITE_DONE) {
		_Fail("add user");
		return false;
	}
	return true;
}

bool
VeskUserStore::RemoveUser(uint32 uin)
{
	if (fDatabase == nullptr)
		return false;
	sqlite3_bind_int64(fRemoveUser, 1, uin);
	if (!_Step(fRemoveUser))
		return false;
	// Deleting no row is still SQLITE_DONE, so only the change count shows that the user did not
	// exist. It must be read before the next DELETE replaces it.
	if (sqlite3_changes(fDatabase) == 0) {
		fError = "no user " + std::to_string(uin);
		return false;
	}
	// No foreign key ties messages to users, so their rows have to be deleted explicitly.
	sqlite3_bind_int64(fRemoveMessagesOf, 1, uin);
	return _Step(fRemoveMessagesOf);
}

bool
VeskUserStore::FindUser(uint32 uin, UserRecord* out)
{
	if (fDatabase == nullptr)
		return false;
	sqlite3_bind_int64(fFindUser, 1, uin);
	int result = sqlite3_step(fFindUser);
	// The record at out is written only when a row came back; otherwise it keeps what the caller
	// had in it.
	bool found = result == SQLITE_ROW;
	if (found)
		_ReadUser(fFindUser, out);
	// SQLITE_DONE without a row is an honest "no such user"; any other result means the read
	// itself failed. Each lookup sets the flag anew, so ReadFailed must be asked before the next
	// FindUser.
	fReadFailed = result != SQLITE_ROW && result != SQLITE_DONE;
	if (fReadFailed)
		fError =
			std::string("cannot read the users of ") + fPath + ": " + sqlite3_errmsg(fDatabase);
	// Comes after _ReadUser and the error message, since resetting ends the row the columns are
	// read from.
	sqlite3_reset(fFindUser);
	return found;
}

std::vector<UserRecord>
VeskUserStore::ListUsers()
{
	std::vector<UserRecord> users;
	if (fDatabase == nullptr)
		return users;
	while (sqlite3_step(fListUsers) == SQLITE_ROW) {
		users.emplace_back();
		_ReadUser(fListUsers, &users.back());
	}
	sqlite3_reset(fListUsers);
	return users;
}

std::vector<UserRecord>
VeskUserStore::SearchUsers(const std::string& nick, const std::string& first,
	const std::string& last, const std::string& email, int limit)
{
	std::vector<UserRecord> users;
	if (fDatabase == nullptr || (nick.empty() && first.empty() && last.empty() && email.empty()))
		return users;
	// Only the given fields are compared, so that the statement reads their indexes: a prefix
	// of the folded text is the range from it to it followed by 0xFF, a byte UTF-8 never has.
	const std::string* criteria[4] = { &nick, &first, &last, &email };
	// The condition 1 is always true, so each criterion can be appended with AND whichever comes
	// first. The column list must keep the order _ReadUser expects.
	std::string sql = "SELECT uin, password_hash, nick, first, last, email, needs_authorization"
					  " FROM users WHERE 1";
	std::vector<std::string> bounds;
	for (int i = 0; i < 4; i++) {
		if (criteria[i]->empty())
			continue;
		std::string folded = fold_case(*criteria[i]);
		// Column names cannot be bound, so they are pasted in from the constant table, while what
		// the caller typed goes in as parameters only. The index i picks both the criterion and
		// its column, so the two arrays must share one order.
		sql += std::string(" AND ") + kFoldedColumns[i] + " >= ? AND " + kFoldedColumns[i] + " < ?";
		// With a folded prefix "jo" the bounds are "jo" and "jo" plus 0xFF: "jo" and "john" lie
		// between them, "jp" does not.
		bounds.push_back(folded);
		bounds.push_back(folded + '\xFF');
	}
	sql += " ORDER BY uin LIMIT ?";
	sqlite3_stmt* statement = nullptr;
	// Prepared for each call because its text depends on which fields were given.
	if (sqlite3_prepare_v2(fDatabase, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
		_Fail("search");
		return users;
	}
	// The bounds were pushed in the order their placeholders were written, two for each criterion.
	// SQLite counts parameters from 1, so with two criteria they are 1 to 4 and the limit is 5.
	for (size_t i = 0; i < bounds.size(); i++)
		bind_text(statement, static_cast<int>(i + 1), bounds[i]);
	sqlite3_bind_int(statement, static_cast<int>(bounds.size() + 1), limit);
	while (sqlite3_step(statement) == SQLITE_ROW) {
		users.emplace_back();
		_ReadUser(statement, &users.back());
	}
	sqlite3_finalize(statement);
	return users;
}

uint32
VeskUserStore::HighestUIN()
{
	if (fDatabase == nullptr)
		return 0;
	uint32 highest = 0;
	// MAX over no rows is NULL, which the COALESCE in the statement turns into 0.
	if (sqlite3_step(fHighestUIN) == SQLITE_ROW)
		highest = static_cast<uint32>(sqlite3_column_int64(fHighestUIN, 0));
	sqlite3_reset(fHighestUIN);
	return highest;
}

bool
VeskUserStore::StoreMessage(
	uint32 recipient, uint32 sender, uint16 type, const std::string& text, int64 sent, int64 id)
{
	if (fDatabase == nullptr)
		return false;
	PendingWrite write;
	write.kind = PendingWrite::kStore;
	write.id = id;
	write.recipient = recipient;
	write.sender = sender;
	write.type = type;
	write.text = text;
	write.sent = sent;
	// Outside a batch the row is written before returning. _BindWrite does not copy the text, so
	// write has to live until _Step has cleared the bindings.
	if (!fInBatch) {
		sqlite3_stmt* statement = nullptr;
		_BindWrite(write, &statement);
		return _Step(statement);
	}
	// Records the index the write is about to get, before the push. Id 0 is left out of the map
	// because SQLite picks the real id only at the insert, so such a row cannot be cancelled by
	// id.
	if (id != 0)
		fPendingStores[id] = fPending.size();
	fPending.push_back(std::move(write));
	return true;
}

// Turns one write into a bound statement without running it, shared by the immediate path and
// CommitBatch. The caller has to step, reset and clear it before the next write of the same kind
// uses that statement again.
bool
VeskUserStore::_BindWrite(const PendingWrite& write, sqlite3_stmt** statement)
{
	switch (write.kind) {
		case PendingWrite::kStore:
			*statement = fStoreMessage;
			sqlite3_bind_int64(fStoreMessage, 1, write.recipient);
			sqlite3_bind_int64(fStoreMessage, 2, write.sender);
			sqlite3_bind_int(fStoreMessage, 3, write.type);
			// SQLITE_STATIC lends SQLite the bytes of write.text without a copy, so write must
			// stay alive and unchanged until the bindings are cleared. Being a blob, the text may
			// hold NUL bytes, and LENGTH in the quota query counts bytes, not characters.
			sqlite3_bind_blob(fStoreMessage, 4, write.text.data(),
				static_cast<int>(write.text.size()), SQLITE_STATIC);
			sqlite3_bind_int64(fStoreMessage, 5, write.sent);
			// A NULL for the INTEGER PRIMARY KEY makes SQLite assign the next id; a 0 would be
			// stored as the id 0.
			if (write.id != 0)
				sqlite3_bind_int64(fStoreMessage, 6, write.id);
			else
				sqlite3_bind_null(fStoreMessage, 6);
			return true;
		case PendingWrite::kDelete:
			*statement = fDeleteMessage;
			sqlite3_bind_int64(fDeleteMessage, 1, write.id);
			return true;
		case PendingWrite::kAuthorize:
		case PendingWrite::kUnauthorize:
			*statement = write.kind == PendingWrite::kAuthorize ? fAuthorize : fUnauthorize;
			// The owner travels as the recipient, the one allowed as the sender.
			sqlite3_bind_int64(*statement, 1, write.recipient);
			sqlite3_bind_int64(*statement, 2, write.sender);
			return true;
	}
	return false;
}

bool
VeskUserStore::SetAuthorized(uint32 owner, uint32 allowed, bool authorized)
{
	if (fDatabase == nullptr)
		return false;
	PendingWrite write;
	write.kind = authorized ? PendingWrite::kAuthorize : PendingWrite::kUnauthorize;
	write.recipient = owner;
	write.sender = allowed;
	// Changes are queued and never merged, so a grant followed by a denial in one batch ends as a
	// denial. Granting twice is harmless, since the insert ignores a pair that exists.
	if (fInBatch) {
		fPending.push_back(std::move(write));
		return true;
	}
	sqlite3_stmt* statement = nullptr;
	_BindWrite(write, &statement);
	return _Step(statement);
}

std::vector<uint32>
VeskUserStore::AuthorizedBy(uint32 owner)
{
	std::vector<uint32> allowed;
	if (fDatabase == nullptr)
		return allowed;
	sqlite3_bind_int64(fAuthorizedBy, 1, owner);
	while (sqlite3_step(fAuthorizedBy) == SQLITE_ROW)
		allowed.push_back(static_cast<uint32>(sqlite3_column_int64(fAuthorizedBy, 0)));
	sqlite3_reset(fAuthorizedBy);
	return allowed;
}

std::vector<StoredMessage>
VeskUserStore::MessagesFor(uint32 recipient, int64 afterId, int limit, int64 beforeId)
{
	std::vector<StoredMessage> messages;
	if (fDatabase == nullptr)
		return messages;
	// The id range is open at both ends, so a caller pages by passing the last id it received:
	// after ids 4, 7 and 9, an afterId of 9 continues with the next one above it.
	sqlite3_bind_int64(fMessagesFor, 1, recipient);
	sqlite3_bind_int64(fMessagesFor, 2, afterId);
	sqlite3_bind_int(fMessagesFor, 3, limit);
	sqlite3_bind_int64(fMessagesFor, 4, beforeId);
	while (sqlite3_step(fMessagesFor) == SQLITE_ROW) {
		StoredMessage message;
		message.id = sqlite3_column_int64(fMessagesFor, 0);
		message.sender = static_cast<uint32>(sqlite3_column_int64(fMessagesFor, 1));
		message.type = static_cast<uint16>(sqlite3_column_int(fMessagesFor, 2));
		message.text = column_text(fMessagesFor, 3);
		message.sent = sqlite3_column_int64(fMessagesFor, 4);
		messages.push_back(std::move(message));
	}
	sqlite3_reset(fMessagesFor);
	return messages;
}

bool
VeskUserStore::WithinQuota(
	uint32 recipient, size_t bytes, int64 maxCount, int64 maxBytes, size_t largest)
{
	if (fDatabase == nullptr)
		return false;
	// With neither limit set the answer needs no query.
	if (maxCount <= 0 && maxBytes <= 0)
		return true;
	// Starts at 1 for the message being asked about. With maxCount 100, 98 rows in the table and
	// one waiting in the batch make 1 + 1 + 98 = 100, which fits; one row more makes 101 and is
	// refused.
	int64 count = 1;
	int64 total = static_cast<int64>(bytes);
	// Waiting stores are not in the table yet, so the queries below miss them. Without this a
	// single batch could run past the quota.
	for (const PendingWrite& write : fPending) {
		if (write.kind == PendingWrite::kStore && !write.cancelled
			&& write.recipient == recipient) {
			count++;
			total += static_cast<int64>(write.text.size());
		}
	}
	sqlite3_bind_int64(fCountOf, 1, recipient);
	// Counting stops at maxCount rows, which is enough: with the new message added, that many
	// already exceed the limit. Without a count limit all rows are counted, because the estimate
	// below needs the real number.
	sqlite3_bind_int64(fCountOf, 2, maxCount > 0 ? maxCount : INT64_MAX);
	if (sqlite3_step(fCountOf) == SQLITE_ROW)
		count += sqlite3_column_int64(fCountOf, 0);
	sqlite3_reset(fCountOf);
	if (maxCount > 0 && count > maxCount)
		return false;
	// Avoids the sum when even the worst case fits: 10 messages of at most 450 bytes are at most
	// 4500, within a maxBytes of 100000. This holds only if largest really bounds every stored
	// text.
	if (maxBytes <= 0 || count * static_cast<int64>(largest) <= maxBytes)
		return true;
	sqlite3_bind_int64(fBytesOf, 1, recipient);
	if (sqlite3_step(fBytesOf) == SQLITE_ROW)
		total += sqlite3_column_int64(fBytesOf, 0);
	sqlite3_reset(fBytesOf);
	return total <= maxBytes;
}

int64
VeskUserStore::CountMessagesFor(uint32 recipient)
{
	if (fDatabase == nullptr)
		return 0;
	sqlite3_bind_int64(fCountMessagesFor, 1, recipient);
	int64 count = 0;
	if (sqlite3_step(fCountMessagesFor) == SQLITE_ROW)
		count = sqlite3_column_int64(fCountMessagesFor, 0);
	sqlite3_reset(fCountMessagesFor);
	return count;
}

bool
VeskUserStore::DeleteMessage(int64 id)
{
	if (fDatabase == nullptr)
		return false;
	if (fInBatch) {
		auto stored = fPendingStores.find(id);
		// The row was never written, so dropping its store is the whole deletion. Entries are
		// flagged and not erased from fPending, because erasing one would shift the indexes
		// fPendingStores holds for those after it.
		if (stored != fPendingStores.end()) {
			fPending[stored->second].cancelled = true;
			fPendingStores.erase(stored);
			return true;
		}
		PendingWrite write;
		write.kind = PendingWrite::kDelete;
		write.id = id;
		fPending.push_back(std::move(write));
		return true;
	}
	sqlite3_bind_int64(fDeleteMessage, 1, id);
	return _Step(fDeleteMessage);
}

int64
VeskUserStore::HighestMessageId()
{
	if (fDatabase == nullptr)
		return 0;
	// If ids 8 and 9 were stored and 9 was deleted, the table says 8 but the sequence says 9, and
	// 9 is returned. Each COALESCE is needed because MAX with two arguments is NULL as soon as one
	// of them is. Ids still waiting in a batch are not counted.
	sqlite3_stmt* statement = nullptr;
	int64 highest = 0;
	// AUTOINCREMENT's own record too: an id given out once is never given again, even when its
	// row has gone.
	if (sqlite3_prepare_v2(fDatabase,
			"SELECT MAX(COALESCE((SELECT MAX(id) FROM offline_messages), 0),"
			" COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'offline_messages'), 0))",
			-1, &statement, nullptr)
			== SQLITE_OK
		&& sqlite3_step(statement) == SQLITE_ROW)
		highest = sqlite3_column_int64(statement, 0);
	sqlite3_finalize(statement);
	return highest;
}

std::string
VeskUserStore::IntegrityProblems(bool quick)
{
	// Must not return an empty string here, as that would read as a sound file.
	if (fDatabase == nullptr)
		return fError.empty() ? std::string("not open") : fError;
	sqlite3_stmt* statement = nullptr;
	if (sqlite3_prepare_v2(fDatabase, quick ? "PRAGMA quick_check" : "PRAGMA integrity_check", -1,
			&statement, nullptr)
		!= SQLITE_OK)
		return sqlite3_errmsg(fDatabase);
	std::string problems;
	int result;
	while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
		const char* line = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
		// A heading names the database; the lines after it say what is wrong.
		if (line != nullptr && strcmp(line, "ok") != 0 && strncmp(line, "*** ", 4) != 0)
			problems += std::string(line) + "\n";
	}
	// A check that breaks off has not proved the file sound, so the error that ended it is listed
	// as a problem too.
	if (result != SQLITE_DONE)
		problems += std::string(sqlite3_errmsg(fDatabase)) + "\n";
	sqlite3_finalize(statement);
	return problems;
}

bool
VeskUserStore::Backup(const std::string& path)
{
	if (fDatabase == nullptr)
		return false;
	// O_EXCL refuses a path that exists, so a backup never overwrites a file. Making it here gives
	// it mode 0600 before SQLite writes any page.
	int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	if (fd < 0) {
		fError = "cannot create " + path + ": " + strerror(errno);
		return false;
	}
	close(fd);
	sqlite3* copy = nullptr;
	bool ok = sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
	if (ok) {
		// One step copies every page under one read transaction: a snapshot, however busy the
		// server is meanwhile.
		sqlite3_backup* backup = sqlite3_backup_init(copy, "main", fDatabase, "main");
		ok = backup != nullptr && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
		if (backup == nullptr || !ok)
			fError = std::string("backup: ") + sqlite3_errmsg(copy);
		if (backup != nullptr)
			sqlite3_backup_finish(backup);
	} else
		fError = "cannot open " + path;
	// Needed after a failed open as well, since SQLite may still have allocated the connection;
	// closing null does nothing.
	sqlite3_close(copy);
	// A partial copy is removed, so that it cannot be taken for a backup and the path is free for
	// another try.
	if (!ok)
		unlink(path.c_str());
	return ok;
}

bool
VeskUserStore::Checkpoint()
{
	if (fDatabase == nullptr)
		return false;
	// PASSIVE waits for neither readers nor writers and copies the pages it can. True therefore
	// means that nothing went wrong, not that the whole log was copied back.
	return sqlite3_wal_checkpoint_v2(
			   fDatabase, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr)
		== SQLITE_OK;
}

void
VeskUserStore::BeginBatch()
{
	// Batches do not nest: a second call changes nothing, and the first CommitBatch ends the
	// batch. No SQLite transaction starts here, so an open batch holds no database lock.
	if (fDatabase == nullptr || fInBatch)
		return;
	fInBatch = true;
}

bool
VeskUserStore::HasPendingWrites() const
{
	for (const PendingWrite& write : fPending) {
		if (!write.cancelled)
			return true;
	}
	return false;
}

bool
VeskUserStore::CancelStore(int64 id)
{
	// Unlike DeleteMessage, this queues nothing for an unknown id. A second call for the same id
	// finds no entry and returns false.
	auto stored = fPendingStores.find(id);
	if (!fInBatch || stored == fPendingStores.end())
		return false;
	fPending[stored->second].cancelled = true;
	fPendingStores.erase(stored);
	return true;
}

bool
VeskUserStore::CommitBatch()
{
	if (!fInBatch)
		return true;
	// The batch is over before anything can fail, and its writes move to a local vector. After a
	// failure they are not kept for another try, and new writes need a new BeginBatch.
	fInBatch = false;
	fPendingStores.clear();
	std::vector<PendingWrite> pending;
	pending.swap(fPending);
	bool any = false;
	for (const PendingWrite& write : pending)
		any = any || !write.cancelled;
	// A batch whose stores were all cancelled takes no lock and opens no transaction.
	if (!any)
		return true;

	std::unique_lock<std::mutex> guard;
	// Held from before BEGIN until the function returns, so connections given the same mutex queue
	// here and not inside SQLite.
	if (fWriteLock != nullptr)
		guard = std::unique_lock<std::mutex>(*fWriteLock);
	// Failures are reported once, by the caller, not for every statement: a full disk would
	// otherwise log every datagram.
	auto run = [this](sqlite3_stmt* statement, const char* what) {
		int result = sqlite3_step(statement);
		sqlite3_reset(statement);
		sqlite3_clear_bindings(statement);
		if (result != SQLITE_DONE && result != SQLITE_ROW) {
			_Fail(what);
			return false;
		}
		return true;
	};
	// BEGIN IMMEDIATE takes the write lock at once, so a busy database shows up here and not
	// halfway through the writes.
	bool ok = run(fBegin, "begin");
	for (const PendingWrite& write : pending) {
		if (!ok)
			break;
		if (write.cancelled)
			continue;
		sqlite3_stmt* statement = nullptr;
		// The text lent to SQLite belongs to pending, which outlives the step, and run clears the
		// bindings before the next write.
		ok = _BindWrite(write, &statement) && run(statement, "write");
	}
	if (ok)
		ok = run(fCommit, "commit");
	// SQLite rolls some failures back by itself; whatever is left open goes the same way.
	if (!ok && !sqlite3_get_autocommit(fDatabase)) {
		// A failing rollback would overwrite fError, so the reason for the first failure is put
		// back afterwards.
		std::string reason = fError;
		run(fRollback, "rollback");
		fError = reason;
	}
	return ok;
}

bool
VeskUserStore::_Prepare(sqlite3_stmt** statement, const char* sql)
{
	// The persistent flag tells SQLite that the statement will be kept for long, so it can spare
	// its small pool of fast memory.
	if (sqlite3_prepare_v3(fDatabase, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr)
		!= SQLITE_OK) {
		_Fail("prepare");
		return false;
	}
	return true;
}

bool
VeskUserStore::_Execute(const char* sql)
{
	// sqlite3_exec runs all statements in the string one after another, as kSchema needs. The
	// message is SQLite's allocation and must go back through sqlite3_free; it can be null even on
	// failure.
	char* message = nullptr;
	if (sqlite3_exec(fDatabase, sql, nullptr, nullptr, &message) != SQLITE_OK) {
		fError = std::string("database: ") + (message != nullptr ? message : "error");
		sqlite3_free(message);
		return false;
	}
	return true;
}

bool
VeskUserStore::_Step(sqlite3_stmt* statement)
{
	int result = sqlite3_step(statement);
	// Resetting ends the statement's transaction and keeps the error for _Fail to read. Clearing
	// the bindings lets go of text that _BindWrite lent without a copy.
	sqlite3_reset(statement);
	sqlite3_clear_bindings(statement);
	if (result != SQLITE_DONE && result != SQLITE_ROW) {
		_Fail("write");
		fprintf(stderr, "vesk-server: %s\n", fError.c_str());
		return false;
	}
	return true;
}

// Reads the connection's latest error, so it must be called before another SQLite call replaces
// it.
void
VeskUserStore::_Fail(const char* what)
{
	fError = std::string("database ") + what + ": "
		+ (fDatabase != nullptr ? sqlite3_errmsg(fDatabase) : "out of memory");
}

// Columns are read by position, so the SELECT lists of FindUser, ListUsers and SearchUsers must
// all keep this order.
void
VeskUserStore::_ReadUser(sqlite3_stmt* statement, UserRecord* out)
{
	out->uin = static_cast<uint32>(sqlite3_column_int64(statement, 0));
	out->passwordHash = column_text(statement, 1);
	out->nick = column_text(statement, 2);
	out->first = column_text(statement, 3);
	out->last = column_text(statement, 4);
	out->email = column_text(statement, 5);
	out->authorization = sqlite3_column_int(statement, 6) != 0;
}

void
VeskUserStore::_Close()
{
	// Every prepared member must be listed: sqlite3_close refuses to close a connection that still
	// has an open statement. Finalizing null does nothing, so this also works after an Open that
	// failed halfway and when called twice.
	sqlite3_stmt** statements[] = { &fAddUser, &fRemoveUser, &fRemoveMessagesOf, &fFindUser,
		&fListUsers, &fHighestUIN, &fStoreMessage, &fMessagesFor, &fCountMessagesFor, &fCountOf,
		&fBytesOf, &fDeleteMessage, &fAuthorize, &fUnauthorize, &fAuthorizedBy, &fBegin, &fCommit,
		&fRollback };
	for (sqlite3_stmt** statement : statements) {
		sqlite3_finalize(*statement);
		*statement = nullptr;
	}
	if (fDatabase != nullptr)
		sqlite3_close(fDatabase);
	fDatabase = nullptr;
	fInBatch = false;
	fPending.clear();
	fPendingStores.clear();
}
