// The hook through which the page's tests read the game, in the page build only: the
// board, the scores and where the screens are, as JSON, so that a test can choose a legal
// swap rather than guess one and can tell when the title or an animation has ended.
#include "swapgrid.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

// {"ticks":T,"draws":D,"pixels":P,"introFrame":I,"slideFrame":F,"busy":B,"highest":R,"score":S,"width":W,"height":H,
//  "cells":[row-major tile types]}; "null" before the window exists. busy: board events are
// still playing; T, D: timer ticks and draw events delivered so far; P: the address of the back buffer's words in wasm memory.
extern "C" EMSCRIPTEN_KEEPALIVE const char* swapgridState()
{
    static std::string s_json;
    const MyWindow* window = dynamic_cast<const MyWindow*>(openedWindow());
    if (!window)
        return "null";
    const Board& board = window->m_game.m_board;
    const uintptr_t pixels = reinterpret_cast<uintptr_t>(window->m_backBuffer.m_pixels.data());
    long long ticks = 0;
    long long draws = 0;
    deliveredFrameCounts(ticks, draws);
    s_json = "{\"ticks\":" + std::to_string(ticks) + ",\"draws\":" + std::to_string(draws) +
             ",\"pixels\":" + std::to_string(pixels) + ",\"introFrame\":" + std::to_string(window->m_introFrame) +
             ",\"slideFrame\":" + std::to_string(window->m_boardSlideFrame) +
             ",\"busy\":" + (window->m_game.m_events.empty() ? "false" : "true") +
             ",\"highest\":" + std::to_string(window->m_savedState.m_highestScore) +
             ",\"width\":" + std::to_string(board.m_width) + ",\"height\":" + std::to_string(board.m_height) +
             ",\"score\":" + std::to_string(window->m_game.m_score) + ",\"cells\":[";
    const int count = board.m_board ? board.m_width * board.m_height : 0;
    for (int i = 0; i < count; ++i)
        s_json += (i ? "," : "") + std::to_string(board.m_board[i]);
    s_json += "]}";
    return s_json.c_str();
}
