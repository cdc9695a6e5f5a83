// The default status colours stand out from the list's white and from a selected row's grey by
// at least 3:1 (WCAG 2.1's minimum for large text and marks), so a contact's status can be read
// from its name's colour.

#include "StatusTable.h"
#include "VeskListItem.h"

#include <GraphicsDefs.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double
luminance(rgb_color colour)
{
	auto channel = [](uint8 value) {
		double c = value / 255.0;
		return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
	};
	return 0.2126 * channel(colour.red) + 0.7152 * channel(colour.green)
		+ 0.0722 * channel(colour.blue);
}

double
contrast(rgb_color a, rgb_color b)
{
	double la = luminance(a), lb = luminance(b);
	return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(StatusContrast, DefaultsStandOutOnTheListAndOnASelectedRow)
{
	const rgb_color white = { 255, 255, 255, 255 };
	for (const StatusEntry& entry : StatusTable) {
		EXPECT_GE(contrast(entry.colour, white), 3.0) << entry.name;
		EXPECT_GE(contrast(entry.colour, VeskListItem::kSelectedBackground), 3.0) << entry.name;
	}
	// The measure itself: black on white is the most there is, a colour on itself the least.
	EXPECT_NEAR(contrast(rgb_color { 0, 0, 0, 255 }, white), 21.0, 0.01);
	EXPECT_NEAR(contrast(white, white), 1.0, 0.01);
}

} // namespace
