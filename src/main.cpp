// The game's entry point: refuses an unusable command line before any window exists,
// otherwise runs the game until its event loop ends.
#include "swapgrid.h"

int main(int argc, char** argv)
{
    if (!checkCommandLine(argc, argv))
        return 2;
    MyApp app(argc, argv);
    return app.run();
}
