// The page's panel of the game's options (web.js shows it beside the game), in the page
// build only: the rows and their values as the options screen shows them, and a step of
// one, made by the game's own options code, which keeps the settings file as ever.
#include "swapgrid.h"

#include <emscripten.h>

#include <string>

// [["name","value"],...] in the options screen's order; "[]" before the window exists.
extern "C" EMSCRIPTEN_KEEPALIVE const char* swapgridOptions()
{
    static std::string s_json;
    MyWindow* window = dynamic_cast<MyWindow*>(openedWindow());
    s_json = "[";
    for (int row = 0; window && row < optionCount(); ++row)
        s_json += std::string(row ? "," : "") + "[\"" + optionName(row) + "\",\"" + optionValue(*window, row) + "\"]";
    s_json += "]";
    return s_json.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void swapgridStepOption(int a_row)
{
    MyWindow* window = dynamic_cast<MyWindow*>(openedWindow());
    if (window)
        stepOption(*window, a_row);
}
