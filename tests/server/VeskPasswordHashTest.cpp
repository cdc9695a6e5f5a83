// Passwords checked by our own Argon2id path (memory kept per thread) against strings libsodium
// wrote, and by libsodium itself for strings of another kind.

#include "VeskPasswordHash.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <string>

// Checks that Verify accepts exactly the password a string was made from, at two strengths, and
// refuses altered, empty or malformed strings. Hashes come from Hash for the argon2id cases and
// straight from libsodium for the argon2i one. Initialize has to succeed before any of it.
TEST(VeskPasswordHash, ChecksWhatLibsodiumHashedAndNothingElse)
{
	ASSERT_TRUE(VeskPasswordHash::Initialize());
	for (VeskPasswordHash::Strength strength :
		{ VeskPasswordHash::kMinimum, VeskPasswordHash::kInteractive }) {
		std::string hash;
		ASSERT_TRUE(VeskPasswordHash::Hash("s3cret", strength, &hash));
		EXPECT_EQ(hash.compare(0, 10, "$argon2id$"), 0) << hash;
		EXPECT_EQ(hash.find("s3cret"), std::string::npos);
		EXPECT_TRUE(VeskPasswordHash::Verify(hash, "s3cret"));
		EXPECT_TRUE(VeskPasswordHash::Verify(hash, "s3cret")) << "again, in the kept memory";
		EXPECT_FALSE(VeskPasswordHash::Verify(hash, "s3cret "));
		EXPECT_FALSE(VeskPasswordHash::Verify(hash, ""));

		std::string tampered = hash;
		// The final base64 character may carry padding bits, so the one before it is changed,
		// which is sure to alter the hash itself.
		char& last = tampered[tampered.size() - 2];
		last = last == 'A' ? 'B' : 'A';
		EXPECT_FALSE(VeskPasswordHash::Verify(tampered, "s3cret"));
	}
	EXPECT_FALSE(VeskPasswordHash::Verify("", ""));
	// Well-formed up to an empty salt and hash: comparing zero bytes must not count as a match.
	EXPECT_FALSE(VeskPasswordHash::Verify("$argon2id$v=19$m=8,t=1,p=1$$", "x"));

	char argon2i[crypto_pwhash_STRBYTES];
	ASSERT_EQ(crypto_pwhash_str_alg(argon2i, "old", 3, crypto_pwhash_argon2i_OPSLIMIT_MIN,
				  crypto_pwhash_argon2i_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2I13),
		0);
	EXPECT_TRUE(VeskPasswordHash::Verify(argon2i, "old")) << "another kind, checked by libsodium";
	EXPECT_FALSE(VeskPasswordHash::Verify(argon2i, "new"));
}
