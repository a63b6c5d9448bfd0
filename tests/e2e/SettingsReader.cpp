// zevrin_settings_reader FILE NAME: prints the string field NAME of the
// flattened message in FILE (a settings file), read with the platform's
// own message reader. Exit status 0 when printed, 1 when the message has no
// such string, 2 when the file is no readable message. For the end-to-end
// tests.

#include "platform/app/Message.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE NAME\n", argv[0]);
        return 2;
    }
    BFile file(argv[1], B_READ_ONLY);
    BMessage message;
    if (file.InitCheck() != B_OK || message.Unflatten(&file) != B_OK)
        return 2;
    const char* value = nullptr;
    if (message.FindString(argv[2], &value) != B_OK)
        return 1;
    std::printf("%s\n", value);
    return 0;
}
