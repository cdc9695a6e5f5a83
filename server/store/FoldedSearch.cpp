/*
 * Folds text through ICU and makes that folding available to SQLite, where the schema itself keeps
 * the folded columns current. install_folded_search registers the SQL function on the connection,
 * then adds columns, indexes and triggers in one transaction if they are absent. The triggers call
 * the function, so a connection has to register it before it writes the searched fields.
 */
#include "FoldedSearch.h"

#include <sqlite3.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <vector>

const char* const kFoldedFields[4] = { "nick", "first", "last", "email" };
const char* const kFoldedColumns[4] = { "nick_folded", "first_folded", "last_folded",
	"email_folded" };

namespace {

void
sql_fold(sqlite3_context* context, int, sqlite3_value** arguments)
{
	const unsigned char* text = sqlite3_value_text(arguments[0]);
	if (text == nullptr) {
		// NULL folds to an empty text, since the folded columns are NOT NULL.
		sqlite3_result_text(context, "", 0, SQLITE_STATIC);
		return;
	}
	std::string folded = fold_case(std::string(reinterpret_cast<const char*>(text),
		static_cast<size_t>(sqlite3_value_bytes(arguments[0]))));
	// SQLITE_TRANSIENT has SQLite copy the text, as folded is gone on return.
	sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

bool
execute(sqlite3* database, const std::string& sql, std::string* error)
{
	char* message = nullptr;
	if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
		return true;
	*error = std::string("database: ") + (message != nullptr ? message : "error");
	sqlite3_free(message);
	return false;
}

bool
has_folded_columns(sqlite3* database)
{
	sqlite3_stmt* statement = nullptr;
	bool found = false;
	// One column stands for all four, because they are added in a single transaction.
	if (sqlite3_prepare_v2(database,
			"SELECT 1 FROM pragma_table_info('users')"
			" WHERE name = 'nick_folded'",
			-1, &statement, nullptr)
		== SQLITE_OK)
		found = sqlite3_step(statement) == SQLITE_ROW;
	sqlite3_finalize(statement);
	return found;
}

} // namespace

std::string
fold_case(const std::string& text)
{
	UErrorCode status = U_ZERO_ERROR;
	const UNormalizer2* folding = unorm2_getNFKCCasefoldInstance(&status);
	// UTF-16 never needs more units than the UTF-8 had bytes; the extra one keeps the buffer from
	// being empty.
	std::vector<UChar> wide(text.size() + 1);
	int32_t wideLength = 0;
	u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
		static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
	if (U_FAILURE(status))
		return text;
	// Folding may lengthen a text (ß is ss); one retry with the size asked for.
	std::vector<UChar> folded(static_cast<size_t>(wideLength) * 2 + 8);
	int32_t foldedLength = unorm2_normalize(folding, wide.data(), wideLength, folded.data(),
		static_cast<int32_t>(folded.size()), &status);
	if (status == U_BUFFER_OVERFLOW_ERROR) {
		// ICU calls return at once on a failed status, so the retry needs it cleared. Three units
		// get room for 14 at first; foldedLength now holds the size really needed.
		status = U_ZERO_ERROR;
		folded.resize(static_cast<size_t>(foldedLength));
		foldedLength = unorm2_normalize(folding, wide.data(), wideLength, folded.data(),
			static_cast<int32_t>(folded.size()), &status);
	}
	if (U_FAILURE(status))
		return text;
	int32_t length = 0;
	status = U_ZERO_ERROR;
	// Only measures: with no buffer ICU reports the length and an overflow status, which is reset
	// before the real conversion.
	u_strToUTF8(nullptr, 0, &length, folded.data(), foldedLength, &status);
	std::string result(static_cast<size_t>(length), '\0');
	status = U_ZERO_ERROR;
	u_strToUTF8(result.data(), length, nullptr, folded.data(), foldedLength, &status);
	return U_SUCCESS(status) ? result : text;
}

bool
install_folded_search(sqlite3* database, std::string* error)
{
	// Registered before the early return below, as functions belong to the connection and not to
	// the database file.
	if (sqlite3_create_function_v2(database, "vesk_fold", 1,
			SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, sql_fold, nullptr,
			nullptr, nullptr)
		!= SQLITE_OK) {
		*error = std::string("database: ") + sqlite3_errmsg(database);
		return false;
	}
	if (has_folded_columns(database))
		return true;

	// Every connection of the server opens at once: one makes the columns, the others find them.
	if (!execute(database, "BEGIN IMMEDIATE", error))
		return false;
	// Another connection may have added the columns while this one waited for the write lock.
	if (has_folded_columns(database))
		return execute(database, "COMMIT", error);
	std::string sql;
	std::string fill;
	std::string fields;
	for (int i = 0; i < 4; i++) {
		std::string column = kFoldedColumns[i];
		sql += std::string("ALTER TABLE users ADD COLUMN ") + column + " TEXT NOT NULL DEFAULT '';";
		sql += "CREATE INDEX users_by_" + column + " ON users (" + column + ");";
		// The first two rounds give "nick_folded = vesk_fold(nick), first_folded =
		// vesk_fold(first)".
		fill += std::string(i > 0 ? ", " : "") + column + " = vesk_fold(" + kFoldedFields[i] + ")";
		fields += std::string(i > 0 ? ", " : "") + kFoldedFields[i];
	}
	// Fills existing rows before the triggers exist, so none fires for them.
	sql += "UPDATE users SET " + fill + ";";
	sql += "CREATE TRIGGER users_folded_on_insert AFTER INSERT ON users BEGIN UPDATE users SET "
		+ fill + " WHERE uin = NEW.uin; END;";
	// Fires on the source fields only; the triggers write just folded columns and so do not set it
	// off again.
	sql += "CREATE TRIGGER users_folded_on_update AFTER UPDATE OF " + fields
		+ " ON users BEGIN UPDATE users SET " + fill + " WHERE uin = NEW.uin; END;";
	if (!execute(database, sql, error)) {
		// The rollback's own error is dropped so that the caller sees the first one.
		std::string ignored;
		execute(database, "ROLLBACK", &ignored);
		return false;
	}
	return execute(database, "COMMIT", error);
}
