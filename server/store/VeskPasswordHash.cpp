#include "VeskPasswordHash.h"

#include <argon2.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sodium.h>
#include <sys/mman.h>
#include <vector>

namespace {

// The largest Argon2 memory a stored string may ask for, in KiB: a tampered row must not make a
// check allocate without bound.
const uint32_t kMaxMemoryKiB = 1u << 20;

// Each checking thread keeps the memory Argon2 works in. libsodium maps and unmaps it on every
// check, and at a hundred checks a second those 64 MiB mappings and their page faults hold the
// process's memory lock long enough to stall every other thread, the relay included.
// Argon2 jumps about its whole memory: on small pages nearly every block it reads misses the TLB,
// and the page walks take memory bandwidth the relay needs too. The memory is aligned to and asks
// for large pages where the system has them.
const size_t kLargePage = 2 << 20;

struct FreeMemory {
	void
	operator()(uint8_t* memory) const
	{
		free(memory);
	}
};

std::atomic<size_t> gMemoryHeld(0);

// The calling thread's, given back when the thread ends as well.
struct ThreadMemory {
	std::unique_ptr<uint8_t, FreeMemory> memory;
	size_t size = 0;

	void
	Release()
	{
		if (size == 0)
			return;
		// Wiped first: the blocks are derived from passwords.
		sodium_memzero(memory.get(), size);
		memory.reset();
		gMemoryHeld.fetch_sub(size);
		size = 0;
	}

	~ThreadMemory() { Release(); }
};

thread_local ThreadMemory tHeld;

void
release_memory()
{
	tHeld.Release();
}

int
reuse_memory(uint8_t** memory, size_t size)
{
	if (size > tHeld.size) {
		release_memory();
		size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
		void* allocated = nullptr;
		if (posix_memalign(&allocated, kLargePage, rounded) != 0)
			return ARGON2_MEMORY_ALLOCATION_ERROR;
		tHeld.memory.reset(static_cast<uint8_t*>(allocated));
#ifdef MADV_HUGEPAGE
		madvise(allocated, rounded, MADV_HUGEPAGE);
#endif
		// Touched once here so later checks fault no page in.
		memset(allocated, 0, rounded);
		tHeld.size = rounded;
		gMemoryHeld.fetch_add(rounded);
	}
	*memory = tHeld.memory.get();
	return ARGON2_OK;
}

void
keep_memory(uint8_t* /*memory*/, size_t /*size*/)
{
}

struct Encoded {
	uint32_t memoryKiB = 0;
	uint32_t passes = 0;
	uint32_t lanes = 0;
	std::vector<uint8_t> salt;
	std::vector<uint8_t> digest;
};

bool
decode_base64(const std::string& text, std::vector<uint8_t>* out)
{
	// One byte more than can be needed, so that the buffer is never empty: libsodium takes no
	// null buffer, even for an empty text.
	out->resize(text.size() + 1);
	size_t length = 0;
	if (sodium_base642bin(out->data(), out->size(), text.data(), text.size(), nullptr, &length,
			nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
		!= 0)
		return false;
	out->resize(length);
	return true;
}

// "$argon2id$v=19$m=65536,t=2,p=1$<salt>$<digest>", as libsodium writes it.
bool
decode(const std::string& hash, Encoded* out)
{
	static const char kPrefix[] = "$argon2id$v=19$";
	if (hash.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
		return false;
	size_t at = sizeof(kPrefix) - 1;
	size_t saltStart = hash.find('$', at);
	if (saltStart == std::string::npos)
		return false;
	size_t digestStart = hash.find('$', saltStart + 1);
	if (digestStart == std::string::npos)
		return false;
	std::string parameters = hash.substr(at, saltStart - at);
	int used = 0;
	if (sscanf(parameters.c_str(), "m=%u,t=%u,p=%u%n", &out->memoryKiB, &out->passes, &out->lanes,
			&used)
			!= 3
		|| static_cast<size_t>(used) != parameters.size())
		return false;
	if (out->memoryKiB > kMaxMemoryKiB || out->lanes != 1)
		return false;
	return decode_base64(hash.substr(saltStart + 1, digestStart - saltStart - 1), &out->salt)
		&& decode_base64(hash.substr(digestStart + 1), &out->digest) && !out->digest.empty();
}

} // namespace

void
VeskPasswordHash::ReleaseMemory()
{
	release_memory();
}

size_t
VeskPasswordHash::MemoryHeld()
{
	return gMemoryHeld.load();
}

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
	Encoded encoded;
	if (!decode(hash, &encoded)) {
		// Not a string of the kind Hash writes: libsodium knows the others.
		return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
	}

	std::vector<uint8_t> computed(encoded.digest.size());
	std::vector<uint8_t> secret(password.begin(), password.end());
	argon2_context context = {};
	context.out = computed.data();
	context.outlen = static_cast<uint32_t>(computed.size());
	context.pwd = secret.data();
	context.pwdlen = static_cast<uint32_t>(secret.size());
	context.salt = encoded.salt.data();
	context.saltlen = static_cast<uint32_t>(encoded.salt.size());
	context.t_cost = encoded.passes;
	context.m_cost = encoded.memoryKiB;
	context.lanes = encoded.lanes;
	context.threads = 1;
	context.version = ARGON2_VERSION_13;
	context.allocate_cbk = reuse_memory;
	context.free_cbk = keep_memory;
	context.flags = ARGON2_FLAG_CLEAR_PASSWORD;
	bool matches = argon2_ctx(&context, Argon2_id) == ARGON2_OK
		&& sodium_memcmp(computed.data(), encoded.digest.data(), computed.size()) == 0;
	sodium_memzero(secret.data(), secret.size());
	sodium_memzero(computed.data(), computed.size());
	return matches;
}
