#include <Trace.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void
write_line(const char* tag, const char* text, size_t length)
{
	flockfile(stdout);
	if (tag != nullptr)
		std::fputs(tag, stdout);
	std::fwrite(text, 1, length, stdout);
	std::fflush(stdout);
	funlockfile(stdout);
}

void
write_trace(const char* tag, const char* format, va_list arguments)
{
	// Formatted first, so the line goes out in one piece under the stream's lock.
	char small[512];
	va_list again;
	va_copy(again, arguments);
	int length = std::vsnprintf(small, sizeof(small), format, arguments);
	std::string large;
	const char* text = small;
	if (length < 0) {
		// A text that cannot be formatted is still worth a line.
		text = format;
		length = static_cast<int>(std::strlen(format));
	} else if (static_cast<size_t>(length) >= sizeof(small)) {
		large.resize(static_cast<size_t>(length) + 1);
		std::vsnprintf(large.data(), large.size(), format, again);
		text = large.c_str();
	}
	va_end(again);

	write_line(tag, text, static_cast<size_t>(length));
}

} // namespace

namespace BPrivate {

void
TraceArea::operator()(const char* format, ...) const
{
	va_list arguments;
	va_start(arguments, format);
	write_trace(fTag, format, arguments);
	va_end(arguments);
}

void
TraceArea::Continue(const char* format, ...) const
{
	va_list arguments;
	va_start(arguments, format);
	write_trace(nullptr, format, arguments);
	va_end(arguments);
}

void
TraceArea::Write(const std::string& text) const
{
	write_line(nullptr, text.data(), text.size());
}

} // namespace BPrivate
