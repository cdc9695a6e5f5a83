#include "VeskPasswordHash.h"

#include <sodium.h>

bool
VeskPasswordHash::Initialize()
{
	return sodium_init() >= 0;
}

bool
VeskPasswordHash::Hash(const std::string& password, Strength strength, std::string* hash)
{
	char text[crypto_pwhash_STRBYTES];
	unsigned long long operations =
		strength == kInteractive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
	size_t memory =
		strength == kInteractive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
	if (crypto_pwhash_str_alg(text, password.data(), password.size(), operations, memory,
			crypto_pwhash_ALG_ARGON2ID13)
		!= 0)
		return false;
	hash->assign(text);
	return true;
}

bool
VeskPasswordHash::Verify(const std::string& hash, const std::string& password)
{
	if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
		return false;
	return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}
