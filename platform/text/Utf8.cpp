/*
 * Walks UTF-8 text one code point at a time and finds where a caller's text ends, which gives the
 * end pointer that DecodeUtf8 needs.
 */
#include "platform/text/Utf8.h"

#include <cstring>

namespace zevrin::text {

uint32 DecodeUtf8(const char*& cursor, const char* end)
{
    const uint8* bytes = reinterpret_cast<const uint8*>(cursor);
    int64 available = end - cursor;
    uint8 lead = bytes[0];
    // Moved before any check, so every failure below resumes at the next byte.
    cursor += 1;
    if (lead < 0x80)
        return lead;

    int32 count;
    uint32 value;
    uint32 minimum;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return kReplacementCharacter;
    }
    if (available - 1 < count)
        return kReplacementCharacter;
    // E2 82 AC: value goes 0x2, 0x82, 0x20AC.
    for (int32 i = 1; i <= count; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return kReplacementCharacter;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // E0 80 80 passes the loop but gives 0, below its minimum of 0x800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacementCharacter;
    cursor += count;
    return value;
}

const char* TextEnd(const char* text, int32 length)
{
    if (text == nullptr)
        return nullptr;
    if (length < 0)
        return text + std::strlen(text);
    const void* nul = std::memchr(text, 0, size_t(length));
    return nul != nullptr ? static_cast<const char*>(nul) : text + length;
}

} // namespace zevrin::text
