// Zevrin: flies over a tiled texture on the whole main screen until a
// click. The command line is not read.

#include "app/Zevrin.h"

int main(int, char**)
{
    Zevrin application;
    application.Run();
    return 0;
}
