#include "studio/StudioText.h"

#include "framework/TApplication.h"

#include <cstdio>

MString FillPlaces(const char* text, std::initializer_list<MString> arguments)
{
    MString result;
    for (const char* at = text; *at != '\0'; at++) {
        if (at[0] == '^' && at[1] >= '1' && at[1] <= '9') {
            auto index = size_t(at[1] - '1');
            if (index < arguments.size()) {
                result += *(arguments.begin() + index);
                at++;
                continue;
            }
        }
        result += *at;
    }
    return result;
}

MString StudioText(int32 id, std::initializer_list<MString> arguments)
{
    MString text = gApp != nullptr ? gApp->GetString(id) : MString();
    return FillPlaces(text.GetBuffer(), arguments);
}

MString NumberText(int64 value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return MString(buffer);
}
