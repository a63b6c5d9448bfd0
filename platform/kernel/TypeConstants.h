// Type codes of message fields and other typed data: four characters read
// most significant byte first, so 'LONG' is 0x4C4F4E47.

#pragma once

#include "platform/kernel/SupportDefs.h"

typedef uint32 type_code;

enum : type_code {
    B_ANY_TYPE = four_char_code("ANYT"),
    B_BOOL_TYPE = four_char_code("BOOL"),
    B_DOUBLE_TYPE = four_char_code("DBLE"),
    B_FLOAT_TYPE = four_char_code("FLOT"),
    B_INT8_TYPE = four_char_code("BYTE"),
    B_INT16_TYPE = four_char_code("SHRT"),
    B_INT32_TYPE = four_char_code("LONG"),
    B_INT64_TYPE = four_char_code("LLNG"),
    B_MESSAGE_TYPE = four_char_code("MSGG"),
    B_MIME_TYPE = four_char_code("MIME"),
    B_POINTER_TYPE = four_char_code("PNTR"),
    B_POINT_TYPE = four_char_code("BPNT"),
    B_RAW_TYPE = four_char_code("RAWT"),
    B_RECT_TYPE = four_char_code("RECT"),
    B_REF_TYPE = four_char_code("RREF"),
    B_STRING_TYPE = four_char_code("CSTR"),
};

// The longest MIME type string, terminating NUL included.
inline constexpr int32 B_MIME_TYPE_LENGTH = 256;
