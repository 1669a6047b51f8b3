// The game's entry point: refuses an unusable command line before any window exists,
// otherwise runs the game until its event loop ends.
#include <cstdio>

#include "swapgrid.h"

int main(int argc, char** argv)
{
    // Diagnostics show as they happen even when standard output is a pipe or a file, and
    // are not lost with the buffer when the process is killed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!checkCommandLine(argc, argv))
        return 2;
    MyApp app(argc, argv);
    return app.run();
}
