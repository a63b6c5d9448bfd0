// Prints what the file-type database holds for a type, for the tests that
// check that another process reads what one process set:
//
//   zevrin_mime_reader TYPE
//
// Two lines, the short and the long description, each empty when there is
// none; exit status 2 for a type that is not one.

#include "platform/kernel/Errors.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/MimeType.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    BMimeType type(argv[1]);
    if (type.InitCheck() != B_OK)
        return 2;
    char shortText[B_MIME_TYPE_LENGTH] = "";
    char longText[B_MIME_TYPE_LENGTH] = "";
    type.GetShortDescription(shortText);
    type.GetLongDescription(longText);
    std::printf("%s\n%s\n", shortText, longText);
    return 0;
}
