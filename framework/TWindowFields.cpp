// TWindow's numeric fields: text controls that take only the characters of
// a number, and the fixed formats their values are read and written in.

#include "framework/TWindow.h"

#include "platform/interface/TextControl.h"
#include "platform/interface/TextView.h"
#include "platform/kernel/Errors.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// Room for any value in either format.
constexpr size_t kFormatBuffer = 52;

enum class Kind {
    Integer,
    Decimal,
};

void RestrictTyping(BTextControl* control, bool allowMinus, Kind kind)
{
    if (control == nullptr)
        return;
    BTextView* text = dynamic_cast<BTextView*>(control->ChildAt(0));
    if (text == nullptr)
        return;
    for (uint32 code = 0; code <= 255; code++) {
        if (code == '-' && !allowMinus)
            text->DisallowChar(code);
        bool digit = std::isdigit(int(code)) != 0;
        if (!digit && code != '-' && !(kind == Kind::Decimal && code == '.'))
            text->DisallowChar(code);
    }
}

bool IsBlankFrom(const char* text)
{
    while (*text != '\0' && std::isspace(uint8(*text)))
        text++;
    return *text == '\0';
}

status_t WriteField(BTextControl* control, const char* text)
{
    if (control == nullptr)
        return B_BAD_VALUE;
    control->SetText(text);
    return B_OK;
}

// Focuses the field with its whole text selected, for the user to type
// over the corrected value.
void HandBack(BTextControl* control)
{
    control->MakeFocus(true);
    control->TextView()->SelectAll();
}

// The checks both kinds share: unreadable text or a value below the
// minimum becomes the minimum, one above the maximum the maximum; a
// corrected field is written back and handed to the user again.
template<typename Value, typename Read, typename Write>
bool Validate(BTextControl* control, Value minimum, Value maximum, Read read, Write write)
{
    if (control == nullptr)
        return false;
    Value value = 0;
    if (read(&value) != B_OK || minimum > value)
        value = minimum;
    else if (value > maximum)
        value = maximum;
    else
        return true;
    write(value);
    HandBack(control);
    return false;
}

} // namespace

void TWindow::MakeIntCtrl(BTextControl* control, bool allowMinus)
{
    RestrictTyping(control, allowMinus, Kind::Integer);
}

void TWindow::MakeFloatCtrl(BTextControl* control, bool allowMinus)
{
    RestrictTyping(control, allowMinus, Kind::Decimal);
}

status_t TWindow::GetInt(BTextControl* control, int32* value)
{
    if (control == nullptr || value == nullptr)
        return B_BAD_VALUE;
    // One number in base 10 (white space and a sign before it, white space
    // after it), as "%ld%1s" reads exactly one; beyond 32 bits the nearer
    // bound, where a 32-bit long would saturate.
    const char* text = control->Text();
    char* end = nullptr;
    errno = 0;
    long long read = std::strtoll(text, &end, 10);
    if (end == text || !IsBlankFrom(end))
        return B_BAD_VALUE;
    if (read > INT32_MAX)
        read = INT32_MAX;
    if (read < INT32_MIN)
        read = INT32_MIN;
    *value = int32(read);
    return B_OK;
}

status_t TWindow::SetInt(BTextControl* control, int32 value)
{
    char buffer[kFormatBuffer];
    std::snprintf(buffer, sizeof buffer, "%d", int(value));
    return WriteField(control, buffer);
}

bool TWindow::ValidateInt(BTextControl* control, int32 minimum, int32 maximum)
{
    return Validate(
        control, minimum, maximum, [&](int32* value) { return GetInt(control, value); },
        [&](int32 value) { SetInt(control, value); });
}

status_t TWindow::GetFloat(BTextControl* control, float* value)
{
    if (control == nullptr || value == nullptr)
        return B_BAD_VALUE;
    float read = 0;
    char rest[2];
    if (std::sscanf(control->Text(), "%f%1s", &read, rest) != 1)
        return B_BAD_VALUE;
    *value = read;
    return B_OK;
}

status_t TWindow::SetFloat(BTextControl* control, float value)
{
    char buffer[kFormatBuffer];
    std::snprintf(buffer, sizeof buffer, "%0.3f", double(value));
    return WriteField(control, buffer);
}

bool TWindow::ValidateFloat(BTextControl* control, float minimum, float maximum)
{
    return Validate(
        control, minimum, maximum, [&](float* value) { return GetFloat(control, value); },
        [&](float value) { SetFloat(control, value); });
}
