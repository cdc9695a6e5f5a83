#ifndef _TRACE_H
#define _TRACE_H

// Trace lines: what a program tells its developer about what it does, on standard output. Each
// area of the program (the application, the session, a window) has a tag that starts its lines,
// so a log shows where each line came from. A line is written whole and flushed at once: lines
// from several threads never run into each other, and a crash loses none of those before it.

#include <string>

namespace BPrivate {

class TraceArea {
public:
	// tag starts every line of this area as it stands, separator included ("App:\t").
	explicit constexpr TraceArea(const char* tag) :
		fTag(tag)
	{
	}

	// The tag, then the text as printf formats it; the text ends its own line ("...\n").
	void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));
	// The text alone: the end of a line begun before, or a dump of many lines.
	void Continue(const char* format, ...) const __attribute__((format(printf, 2, 3)));
	// The text alone as it stands, with nothing formatted: a long dump goes out without being
	// measured and copied first.
	void Write(const std::string& text) const;

	const char*
	Tag() const
	{
		return fTag;
	}

private:
	const char* fTag;
};

} // namespace BPrivate

#endif // _TRACE_H
