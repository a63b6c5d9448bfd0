// Fixed-width integer types and the basic status and time types that every
// kit and every layer above the platform uses.
//
// The 32-bit names are exact: a "long" of the programming interface is an
// int32 here, whatever the host's long is.

#pragma once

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

typedef unsigned char uchar;

// A status code: B_OK (0) on success, a negative error code otherwise.
typedef int32 status_t;

// Microseconds, signed.
typedef int64 bigtime_t;

// Byte offsets within files and streams.
typedef int64 off_t64;

// A four-character code, first character in the most significant byte:
// four_char_code("LONG") is 0x4C4F4E47, the value the compiler gives 'LONG'.
// Headers spell their codes this way so that they compile without
// multi-character-constant warnings.
constexpr uint32 four_char_code(const char (&code)[5])
{
    return uint32(uint8(code[0])) << 24 | uint32(uint8(code[1])) << 16 | uint32(uint8(code[2])) << 8 | uint32(uint8(code[3]));
}
