/*
 * Describes a file type or an application, where a name ending in ".desktop" means an application.
 * SetTo validates the name, and the other methods depend on the status it leaves. Descriptions set
 * here stay in the object until Install writes them into a package file of the user's shared MIME
 * data and has the database rebuilt; Delete takes that file away again. What the object does not
 * hold itself is asked of GIO, whose strings are copied into the caller's buffers by copy_out.
 */
#include "MimeType.h"

#include <StorageSupport.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* kDesktopSuffix = ".desktop";

bool
is_desktop_id(const char* type)
{
	size_t length = std::strlen(type);
	size_t suffix = std::strlen(kDesktopSuffix);
	// The name must be longer than the suffix, so ".desktop" alone is not an application.
	return length > suffix && std::strcmp(type + length - suffix, kDesktopSuffix) == 0;
}

bool
is_name_char(char c)
{
	// isalnum is undefined for negative values, which a plain char can have for bytes above 127.
	return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'
		|| c == '_';
}

// The freedesktop base directory: an unset, empty or relative value means the default.
std::string
base_directory(const char* variable, const char* fallback)
{
	const char* value = getenv(variable);
	if (value != nullptr && value[0] == '/')
		return value;
	const char* home = getenv("HOME");
	return std::string(home != nullptr ? home : "") + "/" + fallback;
}

std::string
user_data_directory()
{
	return base_directory("XDG_DATA_HOME", ".local/share");
}

status_t
make_directories(const std::string& path)
{
	std::string partial;
	size_t start = 0;
	while (start < path.size()) {
		// Cuts at one slash after another: "/a/b" makes "/a", then "/a/b". Directories that exist
		// already are passed over.
		size_t end = path.find('/', start + 1);
		if (end == std::string::npos)
			end = path.size();
		partial = path.substr(0, end);
		if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
			return status_for_errno(errno);
		start = end;
	}
	return B_OK;
}

// Works on single characters, so the ampersand of an inserted entity is not escaped again. Single
// quotes can stay, as the attributes written by Install use double quotes.
std::string
xml_escaped(const std::string& text)
{
	std::string result;
	for (char c : text) {
		switch (c) {
			case '&':
				result += "&amp;";
				break;
			case '<':
				result += "&lt;";
				break;
			case '>':
				result += "&gt;";
				break;
			case '"':
				result += "&quot;";
				break;
			default:
				result += c;
				break;
		}
	}
	return result;
}

// Runs update-mime-database on the user's database, with an argument vector and its output
// dropped; it prints warnings about other packages that are none of our business.
status_t
update_mime_database(const std::string& directory)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	const char* program = "update-mime-database";
	char* argv[] = { const_cast<char*>(program), const_cast<char*>(directory.c_str()), nullptr };
	pid_t pid;
	// Looks the program up in PATH and starts it without a shell, so the directory needs no
	// quoting. A failure to start is reported as B_ENTRY_NOT_FOUND.
	int error = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	if (error != 0)
		return B_ENTRY_NOT_FOUND;
	int status = 0;
	// A signal can interrupt the wait; giving up then would leave the child unreaped.
	while (waitpid(pid, &status, 0) < 0) {
		if (errno != EINTR)
			return B_ERROR;
	}
	// A program ended by a signal has no exit code and counts as a failure.
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? B_OK : B_ERROR;
}

// The buffer must hold B_MIME_TYPE_LENGTH bytes. A missing or empty value is B_ENTRY_NOT_FOUND,
// and an overlong one is refused, not cut; in both cases the buffer holds an empty string.
status_t
copy_out(const char* value, char* buffer)
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	buffer[0] = '\0';
	if (value == nullptr || value[0] == '\0')
		return B_ENTRY_NOT_FOUND;
	size_t length = std::strlen(value);
	if (length >= B_MIME_TYPE_LENGTH)
		return B_NAME_TOO_LONG;
	std::memcpy(buffer, value, length + 1);
	return B_OK;
}

bool
is_registered(const std::string& type)
{
	GList* types = g_content_types_get_registered();
	bool found = false;
	for (GList* item = types; item != nullptr; item = item->next) {
		if (!found && g_content_type_equals(static_cast<const char*>(item->data), type.c_str()))
			found = true;
	}
	// GIO hands over the list together with its strings, so both are freed.
	g_list_free_full(types, g_free);
	return found;
}

// The names or file of a GIcon.
status_t
icon_candidates(GIcon* icon, std::vector<std::string>* names, std::string* file)
{
	if (icon == nullptr)
		return B_ENTRY_NOT_FOUND;
	if (G_IS_THEMED_ICON(icon)) {
		// The names belong to the icon and are copied; they are added after whatever the vector
		// already holds.
		const gchar* const* found = g_themed_icon_get_names(G_THEMED_ICON(icon));
		for (; found != nullptr && *found != nullptr; found++)
			names->push_back(*found);
	} else if (G_IS_FILE_ICON(icon)) {
		gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
		// A file that is not local has no path.
		if (path != nullptr)
			*file = path;
		g_free(path);
	}
	if (names->empty() && file->empty())
		return B_ENTRY_NOT_FOUND;
	return B_OK;
}

} // namespace

BMimeType::BMimeType() :
	fInitStatus(B_NO_INIT)
{
}

BMimeType::BMimeType(const char* type) :
	fInitStatus(B_NO_INIT)
{
	SetTo(type);
}

BMimeType::~BMimeType() = default;

status_t
BMimeType::SetTo(const char* type)
{
	Unset();
	if (!IsValid(type)) {
		fInitStatus = B_BAD_VALUE;
		return fInitStatus;
	}
	fType = type;
	fInitStatus = B_OK;
	return B_OK;
}

void
BMimeType::Unset()
{
	fType.clear();
	fShortDescription.clear();
	fLongDescription.clear();
	fInitStatus = B_NO_INIT;
}

status_t
BMimeType::InitCheck() const
{
	return fInitStatus;
}

const char*
BMimeType::Type() const
{
	return fInitStatus == B_OK ? fType.c_str() : nullptr;
}

bool
BMimeType::IsValid() const
{
	return fInitStatus == B_OK;
}

// Accepts a desktop file name or one "type/subtype" pair. "text/x-source" passes; "text/",
// "/plain" and "a/b/c" do not. The limits matter beyond syntax, since _PackagePath and _IconName
// build names from the type.
bool
BMimeType::IsValid(const char* type)
{
	if (type == nullptr || type[0] == '\0' || std::strlen(type) >= B_MIME_TYPE_LENGTH)
		return false;
	// The suffix decides first, so "text/x.desktop" is judged as a file name and refused for its
	// slash.
	if (is_desktop_id(type)) {
		// A file name in an applications directory, never a path.
		for (const char* c = type; *c != '\0'; c++) {
			if (!is_name_char(*c))
				return false;
		}
		return type[0] != '.';
	}
	const char* slash = std::strchr(type, '/');
	if (slash == nullptr || slash == type || slash[1] == '\0' || std::strchr(slash + 1, '/'))
		return false;
	for (const char* c = type; *c != '\0'; c++) {
		if (c != slash && !is_name_char(*c))
			return false;
	}
	// Neither half may start with a dot.
	return type[0] != '.' && slash[1] != '.';
}

bool
BMimeType::IsApplication() const
{
	return fInitStatus == B_OK && is_desktop_id(fType.c_str());
}

// The slash becomes a dash to give a single file name: "text/plain" is stored as "text-plain.xml".
std::string
BMimeType::_PackagePath() const
{
	std::string name = fType;
	for (char& c : name) {
		if (c == '/')
			c = '-';
	}
	return user_data_directory() + "/mime/packages/" + name + ".xml";
}

std::string
BMimeType::_IconName() const
{
	std::string name = fType;
	for (char& c : name) {
		if (c == '/')
			c = '-';
	}
	return name;
}

bool
BMimeType::IsInstalled() const
{
	if (fInitStatus != B_OK || IsApplication())
		return false;
	// The user's own package file counts even if the database has not picked it up; otherwise
	// GIO's list decides.
	return access(_PackagePath().c_str(), F_OK) == 0 || is_registered(fType);
}

// Writes the descriptions held by this object, so they must be set beforehand; an empty one is
// left out of the package. A package installed earlier for the same type is replaced as a whole.
status_t
BMimeType::Install()
{
	if (fInitStatus != B_OK || IsApplication())
		return B_BAD_VALUE;
	std::string package = _PackagePath();
	status_t status = make_directories(package.substr(0, package.rfind('/')));
	if (status != B_OK)
		return status;

	// Written aside and renamed, so a reader never sees half a package.
	std::string partial = package + ".part";
	{
		std::ofstream out(partial, std::ios::trunc);
		out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
			<< "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
			<< "\t<mime-type type=\"" << xml_escaped(fType) << "\">\n";
		if (!fShortDescription.empty())
			out << "\t\t<comment>" << xml_escaped(fShortDescription) << "</comment>\n";
		if (!fLongDescription.empty())
			out << "\t\t<expanded-acronym>" << xml_escaped(fLongDescription)
				<< "</expanded-acronym>\n";
		out << "\t\t<icon name=\"" << xml_escaped(_IconName()) << "\"/>\n"
			<< "\t</mime-type>\n"
			<< "</mime-info>\n";
		// Buffered output can fail as late as the flush, so the stream is checked after it. The
		// enclosing block closes the file before the rename.
		out.flush();
		if (!out) {
			unlink(partial.c_str());
			return B_IO_ERROR;
		}
	}
	if (rename(partial.c_str(), package.c_str()) != 0) {
		status = status_for_errno(errno);
		unlink(partial.c_str());
		return status;
	}
	// By now the package is in place, and it stays there if the rebuild fails.
	return update_mime_database(user_data_directory() + "/mime");
}

status_t
BMimeType::Delete()
{
	if (fInitStatus != B_OK || IsApplication())
		return B_BAD_VALUE;
	// Reaches the package in the user's data directory; a type that is known from elsewhere gives
	// an error here.
	if (unlink(_PackagePath().c_str()) != 0)
		return status_for_errno(errno);
	return update_mime_database(user_data_directory() + "/mime");
}

status_t
BMimeType::SetShortDescription(const char* description)
{
	if (fInitStatus != B_OK)
		return B_BAD_VALUE;
	if (description == nullptr || std::strlen(description) >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	// Kept in memory until Install. An empty string is accepted and then reads as not set.
	fShortDescription = description;
	return B_OK;
}

status_t
BMimeType::SetLongDescription(const char* description)
{
	if (fInitStatus != B_OK)
		return B_BAD_VALUE;
	if (description == nullptr || std::strlen(description) >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	fLongDescription = description;
	return B_OK;
}

status_t
BMimeType::GetShortDescription(char* description) const
{
	if (description == nullptr)
		return B_BAD_VALUE;
	description[0] = '\0';
	if (fInitStatus != B_OK)
		return B_BAD_VALUE;
	// A description set on this object wins over the desktop file and the database.
	if (!fShortDescription.empty())
		return copy_out(fShortDescription.c_str(), description);
	if (IsApplication()) {
		GDesktopAppInfo* info = g_desktop_app_info_new(fType.c_str());
		if (info == nullptr)
			return B_ENTRY_NOT_FOUND;
		// The name belongs to info, so it is copied out before info is released.
		status_t status = copy_out(g_app_info_get_name(G_APP_INFO(info)), description);
		g_object_unref(info);
		return status;
	}
	// GIO makes up a description for types it does not know, so unknown ones are turned away
	// first.
	if (!is_registered(fType))
		return B_ENTRY_NOT_FOUND;
	gchar* comment = g_content_type_get_description(fType.c_str());
	status_t status = copy_out(comment, description);
	g_free(comment);
	return status;
}

status_t
BMimeType::GetLongDescription(char* description) const
{
	if (description == nullptr)
		return B_BAD_VALUE;
	description[0] = '\0';
	if (fInitStatus != B_OK)
		return B_BAD_VALUE;
	if (!fLongDescription.empty())
		return copy_out(fLongDescription.c_str(), description);
	// A file type without a long description of its own answers with the short one.
	if (!IsApplication())
		return GetShortDescription(description);
	GDesktopAppInfo* info = g_desktop_app_info_new(fType.c_str());
	if (info == nullptr)
		return B_ENTRY_NOT_FOUND;
	status_t status = copy_out(g_app_info_get_description(G_APP_INFO(info)), description);
	g_object_unref(info);
	return status;
}

status_t
BMimeType::GetPreferredApp(char* signature, app_verb) const
{
	if (signature == nullptr)
		return B_BAD_VALUE;
	signature[0] = '\0';
	if (fInitStatus != B_OK || IsApplication())
		return B_BAD_VALUE;
	GAppInfo* info = g_app_info_get_default_for_type(fType.c_str(), FALSE);
	if (info == nullptr)
		return B_ENTRY_NOT_FOUND;
	// The id can be null for an application without a desktop file; copy_out turns that into
	// B_ENTRY_NOT_FOUND. The verb has no influence on the result.
	status_t status = copy_out(g_app_info_get_id(info), signature);
	g_object_unref(info);
	return status;
}

status_t
BMimeType::SetPreferredApp(const char* signature, app_verb)
{
	if (fInitStatus != B_OK || IsApplication() || signature == nullptr || !is_desktop_id(signature)
		|| !IsValid(signature))
		return B_BAD_VALUE;
	// Fails when no such desktop file is installed, so a missing application cannot become the
	// default.
	GDesktopAppInfo* info = g_desktop_app_info_new(signature);
	if (info == nullptr)
		return B_ENTRY_NOT_FOUND;
	GError* error = nullptr;
	gboolean done = g_app_info_set_as_default_for_type(G_APP_INFO(info), fType.c_str(), &error);
	// The error is released unread, because done alone decides the answer.
	if (error != nullptr)
		g_error_free(error);
	g_object_unref(info);
	return done ? B_OK : B_ERROR;
}

// Gives icon names in order of preference, or a file path. Both outputs are emptied first, so
// results of an earlier call do not linger.
status_t
BMimeType::_IconCandidates(std::vector<std::string>* names, std::string* file) const
{
	if (names == nullptr || file == nullptr || fInitStatus != B_OK)
		return B_BAD_VALUE;
	names->clear();
	file->clear();
	if (IsApplication()) {
		GDesktopAppInfo* info = g_desktop_app_info_new(fType.c_str());
		if (info == nullptr)
			return B_ENTRY_NOT_FOUND;
		// This icon is borrowed from info, so releasing info is enough.
		status_t status = icon_candidates(g_app_info_get_icon(G_APP_INFO(info)), names, file);
		g_object_unref(info);
		return status;
	}
	// Our own name first: an icon installed with SetIcon is found even before the type
	// database has been read again.
	names->push_back(_IconName());
	if (is_registered(fType)) {
		GIcon* icon = g_content_type_get_icon(fType.c_str());
		// The result can be ignored, as the list already holds the type's own name.
		icon_candidates(icon, names, file);
		// Unlike an application's icon, this one is handed over by GIO and must be released here.
		if (icon != nullptr)
			g_object_unref(icon);
	}
	return B_OK;
}
