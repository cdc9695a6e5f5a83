/*
 * Supplies the integer, status and id types that the kit's interfaces are written in, plus a
 * timeout constant and two small comparison helpers.
 */
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

// The platform's fixed-width names and basic definitions.

#include <Errors.h>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

typedef int32 thread_id;
typedef int32 sem_id;
typedef int32 team_id;
typedef int32 port_id;
typedef int32 area_id;
typedef int64 off_t_be;

#ifndef B_INFINITE_TIMEOUT
// The largest int64, so it fits a bigtime_t; an earlier definition is left standing.
#define B_INFINITE_TIMEOUT (INT64_MAX)
#endif

#define B_EMPTY_STRING ""

// Both arguments must have the same type: min_c(1, 2.0) does not compile.
template <typename T>
inline T
min_c(T a, T b)
{
	return a < b ? a : b;
}

template <typename T>
inline T
max_c(T a, T b)
{
	return a > b ? a : b;
}

#endif // _SUPPORT_DEFS_H
