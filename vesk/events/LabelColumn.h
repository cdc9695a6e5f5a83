#ifndef LABEL_COLUMN_H
#define LABEL_COLUMN_H

// The label columns of the event windows' text controls have the widths the layout gives them,
// made wider where the label would not fit in the plain font: a label is never cut off.

#include <SupportDefs.h>

float label_column(const char* label, float width);

#endif // LABEL_COLUMN_H
