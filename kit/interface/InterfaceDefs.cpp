// The system's colours and the kit's 256-colour map.

#include "InterfaceDefs.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The classic look: light grey panels, black text, a blue-grey keyboard mark.
const rgb_color kPanelBackground = { 216, 216, 216, 255 };

// Fills the palette in a fixed order that the tables below search: greys take 0 to 31, the cube 32
// to 247 and the seven extras 248 to 254. That leaves just 255 for the transparent entry, so an
// eighth extra would land there and be overwritten.
color_map
make_system_colors()
{
	color_map map = {};
	map.id = 0;
	int index = 0;
	// A grey ramp from black to white, then a 6 x 6 x 6 colour cube, then the few greys the
	// classic panels use, so they draw without dithering; 255 is "transparent".
	for (int i = 0; i < 32; i++, index++) {
		// Spreads 32 steps over the whole range, both ends included: step 1 gives 8 (8.23 rounded)
		// and step 31 gives 255.
		uint8 value = static_cast<uint8>(std::lround(i * 255.0 / 31));
		map.color_list[index] = rgb_color { value, value, value, 255 };
	}
	for (int r = 0; r < 6; r++) {
		for (int g = 0; g < 6; g++) {
			for (int b = 0; b < 6; b++, index++) {
				// A cube colour sits at 32 + r * 36 + g * 6 + b, so pure red (5, 0, 0) is entry
				// 212.
				map.color_list[index] =
					rgb_color { uint8(r * 51), uint8(g * 51), uint8(b * 51), 255 };
			}
		}
	}
	const rgb_color extras[] = {
		{ 216, 216, 216, 255 },
		{ 219, 219, 219, 255 },
		{ 184, 184, 184, 255 },
		{ 152, 152, 152, 255 },
		{ 232, 232, 232, 255 },
		{ 96, 96, 96, 255 },
		{ 255, 203, 0, 255 },
	};
	for (const rgb_color& extra : extras)
		map.color_list[index++] = extra;
	map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;

	// Nearest colour for every 15-bit value; the transparent index is never chosen.
	for (int value = 0; value < 32768; value++) {
		// Widens five bits to 0 to 255, so 31 becomes 255 and 16 becomes 131.
		int red = ((value >> 10) & 0x1f) * 255 / 31;
		int green = ((value >> 5) & 0x1f) * 255 / 31;
		int blue = (value & 0x1f) * 255 / 31;
		int best = 0;
		int bestDistance = 1 << 30;
		for (int i = 0; i < 255; i++) {
			const rgb_color& color = map.color_list[i];
			int dr = color.red - red;
			int dg = color.green - green;
			int db = color.blue - blue;
			// Green differences weigh most and blue ones least. The largest sum, 9 * 255 * 255 =
			// 585225, stays far below the starting value of 1 << 30.
			int distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
			// A tie keeps the lower index: white resolves to 31 in the grey ramp, not to 247 in
			// the cube.
			if (distance < bestDistance) {
				bestDistance = distance;
				best = i;
			}
		}
		map.index_map[value] = static_cast<uint8>(best);
	}
	for (int i = 0; i < 256; i++) {
		const rgb_color& color = map.color_list[i];
		// Inverts each channel at five bits and looks the result up in index_map, which must be
		// complete by now. White gives value 0 and so entry 0, black.
		int inverse = ((31 - (color.red >> 3)) << 10) | ((31 - (color.green >> 3)) << 5)
			| (31 - (color.blue >> 3));
		map.inversion_map[i] = i == B_TRANSPARENT_MAGIC_CMAP8 ? i : map.index_map[inverse];
	}
	return map;
}

} // namespace

const color_map*
system_colors()
{
	// Built on the first call and kept until the program ends, so callers share one map and must
	// not delete it.
	static const color_map* sMap = new color_map(make_system_colors());
	return sMap;
}

rgb_color
ui_color(color_which which)
{
	// A constant with no colour of its own falls to default and comes out black.
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
		case B_MENU_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR:
			return kPanelBackground;
		case B_WINDOW_TAB_COLOR:
			return rgb_color { 255, 203, 0, 255 };
		case B_WINDOW_INACTIVE_TAB_COLOR:
			return rgb_color { 232, 232, 232, 255 };
		case B_KEYBOARD_NAVIGATION_COLOR:
		case B_NAVIGATION_PULSE_COLOR:
			return rgb_color { 0, 0, 229, 255 };
		case B_DESKTOP_COLOR:
			return rgb_color { 51, 102, 152, 255 };
		case B_MENU_SELECTION_BACKGROUND_COLOR:
			return rgb_color { 115, 120, 184, 255 };
		case B_MENU_SELECTED_ITEM_TEXT_COLOR:
			return rgb_color { 255, 255, 255, 255 };
		case B_MENU_SELECTED_BORDER_COLOR:
			return rgb_color { 0, 0, 0, 255 };
		case B_DOCUMENT_BACKGROUND_COLOR:
		case B_SHINE_COLOR:
			return rgb_color { 255, 255, 255, 255 };
		case B_CONTROL_HIGHLIGHT_COLOR:
			return rgb_color { 102, 152, 203, 255 };
		case B_CONTROL_BORDER_COLOR:
			return rgb_color { 96, 96, 96, 255 };
		case B_SHADOW_COLOR:
			return rgb_color { 0, 0, 0, 255 };
		case B_TOOLTIP_BACKGROUND_COLOR:
			return rgb_color { 255, 255, 208, 255 };
		case B_SUCCESS_COLOR:
			return rgb_color { 0, 160, 0, 255 };
		case B_FAILURE_COLOR:
			return rgb_color { 208, 0, 0, 255 };
		case B_WINDOW_INACTIVE_TEXT_COLOR:
			return rgb_color { 80, 80, 80, 255 };
		case B_MENU_ITEM_TEXT_COLOR:
		case B_PANEL_TEXT_COLOR:
		case B_DOCUMENT_TEXT_COLOR:
		case B_CONTROL_TEXT_COLOR:
		case B_TOOLTIP_TEXT_COLOR:
		case B_WINDOW_TEXT_COLOR:
		default:
			return rgb_color { 0, 0, 0, 255 };
	}
}

// Below 1 the colour moves towards white, above 1 towards black; 2 is black.
rgb_color
tint_color(rgb_color color, float tint)
{
	// For a channel of 216, a tint of 0.5 gives 255 - 39 * 0.5 = 235.5, rounded to 236, and 1.5
	// gives 108. The clamp catches tints below 0 or above 2; alpha is left alone.
	auto channel = [tint](uint8 value) -> uint8 {
		float result;
		if (tint < 1.0f)
			result = 255 - (255 - value) * tint;
		else
			result = value * (2.0f - tint);
		return static_cast<uint8>(std::clamp(std::lround(result), 0L, 255L));
	};
	return rgb_color { channel(color.red), channel(color.green), channel(color.blue), color.alpha };
}
