// Zevrin Studio: makes seamless textures for the flight from a recipe of
// noise, colour, blur and tint. The command line is not read.

#include "studio/ZevrinStudio.h"

int main(int, char**)
{
    ZevrinStudio application;
    application.Run();
    return 0;
}
