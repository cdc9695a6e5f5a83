/*
 * Stores an object's class name in a message and later uses that name to find the function that
 * rebuilds it. Archive writes the run-time type as "class"; instantiate_object reads the first
 * such value, looks it up in a process-wide table and calls what it finds. The table must already
 * hold exactly the same spelling, or the result is NULL.
 */
#include <Archivable.h>
#include <Message.h>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>

namespace {

std::mutex sFuncLock;

// A function-local static is built on first use, so classes may register from static initialisers
// in whatever order they run. Callers hold sFuncLock while they use the map.
std::map<std::string, instantiation_func>&
funcs()
{
	static std::map<std::string, instantiation_func> sFuncs;
	return sFuncs;
}

} // namespace

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage*)
{
}

BArchivable::~BArchivable() = default;

status_t
BArchivable::Archive(BMessage* into, bool) const
{
	if (into == NULL)
		return B_BAD_VALUE;
	const char* mangled = typeid(*this).name();
	int result = 0;
	// The demangler allocates its result with malloc, so it goes back through free. If it fails,
	// the mangled name is stored instead.
	char* name = abi::__cxa_demangle(mangled, NULL, NULL, &result);
	std::string className = result == 0 && name != NULL ? name : mangled;
	std::free(name);
	// A class private to one file registers under its plain name: the demangler's
	// "(anonymous namespace)::" names no scope anyone could write.
	const std::string anonymous = "(anonymous namespace)::";
	for (size_t found; (found = className.find(anonymous)) != std::string::npos;)
		className.erase(found, anonymous.size());
	return into->AddString("class", className.c_str());
}

BArchivable*
BArchivable::Instantiate(BMessage*)
{
	return NULL;
}

bool
validate_instantiation(BMessage* from, const char* className)
{
	if (from == NULL || className == NULL)
		return false;
	const char* name = NULL;
	for (int32 i = 0; from->FindString("class", i, &name) == B_OK; i++) {
		if (std::strcmp(name, className) == 0)
			return true;
	}
	return false;
}

instantiation_func
find_instantiation_func(const char* className)
{
	if (className == NULL)
		return NULL;
	std::lock_guard<std::mutex> guard(sFuncLock);
	auto found = funcs().find(className);
	return found == funcs().end() ? NULL : found->second;
}

instantiation_func
find_instantiation_func(BMessage* archive)
{
	const char* name = NULL;
	if (archive == NULL || archive->FindString("class", &name) != B_OK)
		return NULL;
	return find_instantiation_func(name);
}

BArchivable*
instantiate_object(BMessage* from)
{
	instantiation_func func = find_instantiation_func(from);
	// The table lock is already released here, so func may itself look up or register classes.
	return func == NULL ? NULL : func(from);
}

namespace BPrivate {

void
register_instantiation_func(const char* className, instantiation_func func)
{
	if (className == NULL)
		return;
	std::lock_guard<std::mutex> guard(sFuncLock);
	// Registering NULL removes the name; registering a name again replaces its function.
	if (func == NULL)
		funcs().erase(className);
	else
		funcs()[className] = func;
}

} // namespace BPrivate
