// Reads arbitrary bytes as a file that may carry a resource block, and
// every resource and application record in it.

#include "platform/app/DataIO.h"
#include "platform/storage/AppFileInfo.h"
#include "platform/storage/Resources.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    BMemoryIO stream(data, size);
    BResources resources;
    if (resources.SetTo(&stream) != B_OK)
        return 0;
    for (int32 i = 0; i < resources.CountResources(); i++) {
        uint32 type = 0;
        int32 id = 0;
        const char* name = nullptr;
        size_t length = 0;
        if (!resources.GetResourceInfo(i, &type, &id, &name, &length))
            __builtin_trap();
        size_t loaded = 0;
        const void* bytes = resources.LoadResource(type, id, &loaded);
        if (bytes == nullptr || loaded != length)
            __builtin_trap();
        version_info info;
        DecodeVersionInfo(bytes, loaded, &info);
    }
    return 0;
}
