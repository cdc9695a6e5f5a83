/*
 * Checks letter folding twice: first fold_case on its own, as bytes in and bytes out, then as
 * VeskUserStore applies it to stored users. The second test writes a users table with plain
 * SQLite, lets the store open that file and searches it, and finally asks SQLite through another
 * raw connection which index serves a range on the folded nickname.
 */
#include "FoldedSearch.h"

#include "TempFolder.h"
#include "VeskUserStore.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

TEST(FoldedSearch, FoldsCaseInEveryScript)
{
	// The last row holds a byte that cannot occur in UTF-8: it becomes U+FFFD, written EF BF BD,
	// while the letter before it is kept.
	const struct {
		const char* text;
		const char* folded;
	} cases[] = {
		{ "Anna", "anna" },
		{ "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", "\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0" }, // Анна
		{ "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
			"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1" }, // Σοφία
		{ "CL\xC3\x89O", "cl\xC3\xA9o" },
		{ "Cle\xCC\x81o", "cl\xC3\xA9o" }, // a combining accent folds as the composed letter
		{ "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD" }, // no case: unchanged
		{ "a\xFF", "a\xEF\xBF\xBD" },
	};

	for (const auto& test : cases) {
		SCOPED_TRACE(test.text);
		EXPECT_EQ(fold_case(test.text), test.folded);
	}
}

TEST(FoldedSearch, ADatabaseFromBeforeIsFoldedWhenOpened)
{
	TempFolder folder("vesk-fold");
	ASSERT_FALSE(folder.Path().empty());
	std::string path = folder.Path() + "/users.db";
	// The users table as it was made before searches were folded, with one user in it.
	sqlite3* old = nullptr;
	ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
	ASSERT_EQ(sqlite3_exec(old,
				  "CREATE TABLE users (uin INTEGER PRIMARY KEY, password_hash TEXT NOT NULL,"
				  " nick TEXT NOT NULL DEFAULT '', first TEXT NOT NULL DEFAULT '',"
				  " last TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '',"
				  " needs_authorization INTEGER NOT NULL DEFAULT 0);"
				  "INSERT INTO users (uin, password_hash, nick) VALUES"
				  " (1001, 'x', '\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0');",
				  nullptr, nullptr, nullptr),
		SQLITE_OK);
	sqlite3_close(old);

	VeskUserStore store;
	std::string error;
	ASSERT_TRUE(store.Open(path, &error)) << error;
	// The row was inserted without a folded nickname, so a lower-case prefix finds it only if
	// opening the file filled that column in.
	auto found = store.SearchUsers("\xD0\xB0\xD0\xBD", "", "", "", 10);
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0].uin, 1001u);

	// A user written afterwards is folded too, and the search reads the folded column's index.
	UserRecord user;
	user.uin = 1002;
	user.passwordHash = "x";
	user.nick = "\xD0\x90\xD0\xBD\xD1\x8F";
	ASSERT_TRUE(store.AddUser(user)) << store.LastError();
	// The shorter prefix begins both nicknames; the longer one, with its third letter, begins just
	// the new user's.
	EXPECT_EQ(store.SearchUsers("\xD0\xB0\xD0\xBD", "", "", "", 10).size(), 2u);
	EXPECT_EQ(store.SearchUsers("\xD0\xB0\xD0\xBD\xD1\x8F", "", "", "", 10).size(), 1u);

	sqlite3* database = nullptr;
	ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
	std::string plan;
	sqlite3_stmt* explain = nullptr;
	// This range is a search for nicknames beginning with "a". Column 3 of each plan row is the
	// readable detail, which names the index used.
	ASSERT_EQ(sqlite3_prepare_v2(database,
				  "EXPLAIN QUERY PLAN SELECT uin FROM users WHERE nick_folded >= 'a'"
				  " AND nick_folded < 'b'",
				  -1, &explain, nullptr),
		SQLITE_OK);
	while (sqlite3_step(explain) == SQLITE_ROW)
		plan += reinterpret_cast<const char*>(sqlite3_column_text(explain, 3));
	sqlite3_finalize(explain);
	sqlite3_close(database);
	EXPECT_NE(plan.find("users_by_nick_folded"), std::string::npos) << plan;
}
