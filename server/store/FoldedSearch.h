#ifndef FOLDED_SEARCH_H
#define FOLDED_SEARCH_H

// White-pages search that ignores case in every script: each searchable field of a user is kept a
// second time, folded (ICU's NFKC case folding: "Анна" and "анна", "É" and "e" with a combining
// accent, fold alike), in an indexed column of its own that a search by prefix reads as a range.
// The folded columns are filled by triggers, so every way a user is written keeps them right.

#include <string>

struct sqlite3;

// The fields that are searched, and the names of their folded columns.
extern const char* const kFoldedFields[4]; // nick, first, last, email
extern const char* const kFoldedColumns[4];

// text folded; invalid UTF-8 is folded as U+FFFD.
std::string fold_case(const std::string& text);

// On a connection to the users table: the folding function, and (once per database, also for
// one made before searches were folded) the columns, their triggers and indexes, filled for the
// users already there. False with error set when the database refuses.
bool install_folded_search(sqlite3* database, std::string* error);

#endif // FOLDED_SEARCH_H
