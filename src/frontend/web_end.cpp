// The page's exit path, in the page build only. A page's loop never ends: the browser
// hides the page or closes it. web.js calls this then, and the running game's score is
// kept exactly as the desktop keeps it when its loop ends; the page writes the record
// folder to IndexedDB right after.
#include "swapgrid.h"
#include "swapgrid_record.h"

#include <emscripten.h>

extern "C" EMSCRIPTEN_KEEPALIVE void swapgridPageEnds()
{
    MyWindow* window = dynamic_cast<MyWindow*>(openedWindow());
    if (window)
        saveRecordAtExit(*window);
}
