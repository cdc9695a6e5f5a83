#ifndef VESK_EVENT_FILE_NAME_H
#define VESK_EVENT_FILE_NAME_H

// The names of event files, and the order of arrival they keep. The first event of a contact in
// a second is "Vesk-<seconds>", the next three have one dot more each ("Vesk-<seconds>." to
// "Vesk-<seconds>..."), and from the fifth on a counter follows one dot, six digits at least
// ("Vesk-<seconds>.000004"): every name still begins with its second, and a name is found in
// constant time however many events a second brings. Within a second the plain byte order of
// the names is their order of arrival, as a file manager sorts them.

#include <SupportDefs.h>
#include <string>

// Where an event stands in the order of arrival: its name's second, then its place in that
// second (the number of dots, or the counter).
struct EventFileOrder {
	uint32 seconds = 0;
	uint32 index = 0;

	bool
	operator<(const EventFileOrder& other) const
	{
		return seconds != other.seconds ? seconds < other.seconds : index < other.index;
	}
};

// The name of the event with that place in its second.
std::string event_file_name(const EventFileOrder& order);

// The place of a file named by event_file_name, or by the dots alone (any number of them, as
// older versions made); false for any other name.
bool parse_event_file_name(const char* name, EventFileOrder* order);

// True when the file named `a` arrived before the one named `b`: by their places, or for names
// that are not event names, after those that are and by their bytes.
bool event_file_before(const std::string& a, const std::string& b);

#endif // VESK_EVENT_FILE_NAME_H
