/*
 * Maps the platform path to a host path, hands that to GIO's trash call, and turns a few of its
 * errors into storage status codes.
 */
#include "DesktopTrash.h"

#include "StorageSupport.h"

#include <Errors.h>
#include <gio/gio.h>

status_t
move_to_trash(const char* path, std::string* reason)
{
	std::string host;
	status_t mapped = host_path(path, &host);
	if (mapped != B_OK)
		return mapped;
	GFile* file = g_file_new_for_path(host.c_str());
	GError* error = nullptr;
	gboolean trashed = g_file_trash(file, nullptr, &error);
	g_object_unref(file);
	if (trashed)
		return B_OK;
	// Stays B_ERROR for GIO codes without a case below and for errors of another domain, whose
	// numbers could coincide with G_IO_ERROR values.
	status_t status = B_ERROR;
	if (error != nullptr) {
		if (reason != nullptr)
			*reason = error->message;
		if (error->domain == G_IO_ERROR) {
			switch (error->code) {
				case G_IO_ERROR_NOT_FOUND:
					status = B_ENTRY_NOT_FOUND;
					break;
				case G_IO_ERROR_PERMISSION_DENIED:
					status = B_PERMISSION_DENIED;
					break;
				case G_IO_ERROR_NOT_SUPPORTED:
					status = B_NOT_SUPPORTED;
					break;
				default:
					break;
			}
		}
		g_error_free(error);
	}
	return status;
}
