#ifndef VESK_PASSWORD_HASH_H
#define VESK_PASSWORD_HASH_H

// Passwords are kept only as libsodium's Argon2id strings (salt and limits inside the string),
// never in the clear. Checking one costs tens of milliseconds by design, so the server does it off
// the receive path.

#include <cstddef>
#include <string>

class VeskPasswordHash {
public:
	enum Strength {
		kInteractive, // libsodium's interactive limits: what the server stores
		kMinimum // the smallest limits Argon2id allows, for tests that log in many times
	};

	// libsodium must be set up once before the first hash; true when it is.
	static bool Initialize();
	static bool Hash(const std::string& password, Strength strength, std::string* hash);
	static bool Verify(const std::string& hash, const std::string& password);

	// Verify keeps the memory Argon2 worked in for the calling thread's next check; this gives
	// the calling thread's back.
	static void ReleaseMemory();
	// Bytes kept so, by all threads together.
	static size_t MemoryHeld();
};

#endif // VESK_PASSWORD_HASH_H
