/*
 * Converts between an event's place in the order of arrival and its file name, and compares names
 * by those places. Parsing accepts more than event_file_name writes, so two different names can
 * share one place.
 */
#include "EventFileName.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kPrefix[] = "Vesk-";
// The name and three more with dots; then the counter.
const uint32 kDottedNames = 4;

// The decimal number at *text, which moves behind it; false when there is none or it is too
// large for 32 bits.
bool
read_number(const char** text, uint32* value)
{
	const char* start = *text;
	uint64 number = 0;
	while (**text >= '0' && **text <= '9') {
		number = number * 10 + uint64(**text - '0');
		// Checked at every digit, so number stays small enough that the next multiplication cannot
		// overflow 64 bits.
		if (number > 0xFFFFFFFFu)
			return false;
		(*text)++;
	}
	*value = uint32(number);
	return *text != start;
}

} // namespace

std::string
event_file_name(const EventFileOrder& order)
{
	std::string name = kPrefix + std::to_string(order.seconds);
	if (order.index < kDottedNames)
		return name + std::string(order.index, '.');
	char counter[16];
	snprintf(counter, sizeof(counter), ".%06lu", (unsigned long)order.index);
	return name + counter;
}

bool
parse_event_file_name(const char* name, EventFileOrder* order)
{
	if (name == nullptr || strncmp(name, kPrefix, strlen(kPrefix)) != 0)
		return false;
	const char* next = name + strlen(kPrefix);
	EventFileOrder found;
	if (!read_number(&next, &found.seconds))
		return false;
	// A digit after the first dot means a counter; one below 4 is refused, since those places are
	// written as dots.
	if (next[0] == '.' && next[1] >= '0' && next[1] <= '9') {
		next++;
		if (!read_number(&next, &found.index) || found.index < kDottedNames)
			return false;
	} else {
		while (*next == '.') {
			found.index++;
			next++;
		}
	}
	// Trailing characters fail the whole name, and *order is left untouched.
	if (*next != '\0')
		return false;
	*order = found;
	return true;
}

bool
event_file_before(const std::string& a, const std::string& b)
{
	EventFileOrder first;
	EventFileOrder second;
	bool firstIsEvent = parse_event_file_name(a.c_str(), &first);
	bool secondIsEvent = parse_event_file_name(b.c_str(), &second);
	// Places decide first because bytes would put ".1000000" before ".999999". Four dots and
	// ".000004" both give index 4, so that tie falls through to the bytes.
	if (firstIsEvent && secondIsEvent && (first < second || second < first))
		return first < second;
	if (firstIsEvent != secondIsEvent)
		return firstIsEvent;
	return a < b;
}
