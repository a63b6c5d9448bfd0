// Feeds arbitrary bytes to BMessage::Unflatten. A message that reads must
// flatten back to the same number of bytes and read again; every value of
// it must be reachable. A failed read must leave the message untouched.

#include "platform/app/DataIO.h"
#include "platform/app/Message.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    BMessage message(0x12345678);
    message.AddInt32("before", 1);
    BMemoryIO input(data, size);
    if (message.Unflatten(&input) != B_OK) {
        int32 before = 0;
        if (message.what != 0x12345678 || message.FindInt32("before", &before) != B_OK || before != 1 || message.CountNames() != 1)
            std::abort();
        return 0;
    }
    const char* name;
    type_code type;
    int32 count;
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; ++i) {
        for (int32 j = 0; j < count; ++j) {
            const void* value;
            ssize_t length;
            if (message.FindData(name, type, j, &value, &length) != B_OK)
                std::abort();
            if (type == B_MESSAGE_TYPE) {
                BMessage nested;
                if (message.FindMessage(name, j, &nested) != B_OK)
                    std::abort();
            }
        }
    }
    BMallocIO output;
    if (message.Flatten(&output) != B_OK || output.BufferLength() != size_t(message.FlattenedSize()))
        std::abort();
    output.Seek(0, SEEK_SET);
    BMessage again;
    if (again.Unflatten(&output) != B_OK || again.what != message.what || again.CountNames() != message.CountNames())
        std::abort();
    return 0;
}
