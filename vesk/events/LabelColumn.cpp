/*
 * Widens a column to the label's rounded-up width plus 5 where needed.
 */
#include "LabelColumn.h"

#include <Font.h>
#include <algorithm>
#include <cmath>

float
label_column(const char* label, float width)
{
	return std::max(width, ceilf(be_plain_font->StringWidth(label)) + 5);
}
