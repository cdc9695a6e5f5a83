/*
 * Stores, finds and removes one password per UIN through libsecret. Each operation first asks the
 * session bus whether the service's name has an owner, and returns B_NOT_SUPPORTED if not, so
 * callers can tell a missing keyring from a failed request. The schema and its "uin" attribute tie
 * the three together: an item is found again only by the same text.
 */
#include "VeskKeyring.h"

#include <Trace.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <string>
#include <sys/stat.h>

namespace {

const BPrivate::TraceArea trace("Keyring:\t");

const char kService[] = "org.freedesktop.secrets";
// A look at the bus must not hold up a start or a login for long.
const int kBusTimeoutMs = 2000;

const SecretSchema*
schema()
{
	// Built once, on first use. Zeroing it first leaves a null name after "uin", which ends the
	// attribute list.
	static const SecretSchema sSchema = [] {
		SecretSchema made = {};
		made.name = "org.vesk.Password";
		made.flags = SECRET_SCHEMA_NONE;
		made.attributes[0] = { "uin", SECRET_SCHEMA_ATTRIBUTE_STRING };
		return made;
	}();
	return &sSchema;
}

std::string
uin_text(uint32 uin)
{
	return std::to_string(static_cast<unsigned long>(uin));
}

// The session bus's address, without starting one (no autolaunch).
std::string
bus_address()
{
	if (const char* address = getenv("DBUS_SESSION_BUS_ADDRESS"))
		return address;
	if (const char* runtime = getenv("XDG_RUNTIME_DIR")) {
		std::string socket = std::string(runtime) + "/bus";
		struct stat info;
		// The path must exist and be a socket; a leftover plain file does not count as a bus.
		if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
			return "unix:path=" + socket;
	}
	return "";
}

void
trace_error(const char* what, GError* error)
{
	// Takes over the error and frees it, so callers must not touch it afterwards.
	trace("%s: %s\n", what, error != nullptr ? error->message : "failed");
	if (error != nullptr)
		g_error_free(error);
}

} // namespace

bool
VeskKeyring::Available()
{
	std::string address = bus_address();
	if (address.empty())
		return false;
	// A connection of our own, closed again: the shared one ends the process when its bus goes.
	GError* error = nullptr;
	GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(),
		GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
			| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
		nullptr, nullptr, &error);
	if (bus == nullptr) {
		g_clear_error(&error);
		return false;
	}
	g_dbus_connection_set_exit_on_close(bus, FALSE);
	// NameHasOwner only asks; it does not start the service as a call addressed to it could. If
	// the call fails, owned stays FALSE.
	GVariant* reply =
		g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
			"org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
			G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
	gboolean owned = FALSE;
	if (reply != nullptr) {
		g_variant_get(reply, "(b)", &owned);
		g_variant_unref(reply);
	}
	g_clear_error(&error);
	g_dbus_connection_close_sync(bus, nullptr, nullptr);
	g_object_unref(bus);
	return owned;
}

status_t
VeskKeyring::Store(uint32 uin, const char* password)
{
	if (password == nullptr || !Available())
		return B_NOT_SUPPORTED;
	std::string label = "Vesk password for UIN " + uin_text(uin);
	GError* error = nullptr;
	// Storing again under the same UIN replaces the earlier password. The attribute list is
	// variadic and needs its closing nullptr.
	if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password,
			nullptr, &error, "uin", uin_text(uin).c_str(), nullptr)) {
		trace_error("could not store the password", error);
		return B_ERROR;
	}
	return B_OK;
}

status_t
VeskKeyring::Lookup(uint32 uin, char* password, size_t size)
{
	if (password == nullptr || size == 0)
		return B_BAD_VALUE;
	if (!Available())
		return B_NOT_SUPPORTED;
	GError* error = nullptr;
	gchar* found = secret_password_lookup_sync(
		schema(), nullptr, &error, "uin", uin_text(uin).c_str(), nullptr);
	// Null has two meanings: with an error the request failed, without one there is no such item.
	// Either way the caller's buffer is untouched.
	if (found == nullptr) {
		if (error != nullptr) {
			trace_error("could not look the password up", error);
			return B_ERROR;
		}
		return B_ENTRY_NOT_FOUND;
	}
	// One byte is kept for the NUL: with size 9, a ten-character password gives its first 8 and
	// the NUL goes to index 8.
	size_t length = strnlen(found, size - 1);
	memcpy(password, found, length);
	password[length] = '\0';
	secret_password_free(found);
	return B_OK;
}

status_t
VeskKeyring::Remove(uint32 uin)
{
	if (!Available())
		return B_NOT_SUPPORTED;
	GError* error = nullptr;
	// The result is also false when nothing matched, so the error decides; removing an absent
	// password is B_OK.
	secret_password_clear_sync(schema(), nullptr, &error, "uin", uin_text(uin).c_str(), nullptr);
	if (error != nullptr) {
		trace_error("could not remove the password", error);
		return B_ERROR;
	}
	return B_OK;
}
