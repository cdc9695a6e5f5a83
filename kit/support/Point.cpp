/*
 * Defines the shared origin; the header's extern declaration gives the constant external linkage.
 */
#include <Point.h>

const BPoint B_ORIGIN(0, 0);
