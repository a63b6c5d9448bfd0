// Decoding UTF-8 text from callers: any byte string is accepted. Each
// byte that does not start a well-formed sequence (a stray continuation
// byte, a truncated sequence, an overlong form, a surrogate, a value above
// U+10FFFF, 0xF8..0xFF) gives one U+FFFD and decoding resumes at the next
// byte. Pure functions; any thread.

#pragma once

#include "platform/kernel/SupportDefs.h"

namespace zevrin::text {

inline constexpr uint32 kReplacementCharacter = 0xFFFD;

// Decodes the code point at cursor, which must be before end, and moves
// cursor past it (by at least one byte).
uint32 DecodeUtf8(const char*& cursor, const char* end);

// The end of a caller's text: its first NUL, or length bytes when length
// is not negative and comes first.
const char* TextEnd(const char* text, int32 length);

} // namespace zevrin::text
