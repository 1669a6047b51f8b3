// What the game window's frames are drawn from, so that a frame that cannot differ from
// the last one drawn is not drawn again, and the ready layers of the play screen (the
// backdrop with the board's frame, and that with the tiles and the selection) that a frame
// copies instead of drawing them again while they stay the same.
// A record holds every value the drawing reads, whoever set it: the screen and its frame,
// the window size, the board's place and slide, the canvas items and the selection, the
// flights and the idle sparkle, the score line and the end-of-game notice, and a mark of
// each picture the frame draws from.
// Limits: a picture is told apart by where its pixels are, its size and a sample of its
// pixels, not by all of them; so is the buffer the last frame left, and a frame is taken
// to start from that buffer when the sample agrees (the window's own drawing outside a
// frame forgets the last frame).
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "windowing.h"

// Which pixels a picture has, cheaply: where they are, how many, and a sample of them.
struct ImageMark
{
    const uint32_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t sample = 0;
};

// One call of the sparkle drawing.
struct SparkleDraw
{
    int x = 0;
    int y = 0;
    int count = 0;
    int frame = 0;
    float radius = 0.0f;
};

// The keyboard's marks on the board: the cursor (with the tile it has picked up, or -1)
// and the hint's two cells while it blinks on.
struct KeyboardMarks
{
    bool cursorShown = false;
    int column = 0;
    int row = 0;
    int pickedItem = -1;
    bool hintShown = false;
    int hintColumn1 = 0;
    int hintRow1 = 0;
    int hintColumn2 = 0;
    int hintRow2 = 0;
};

struct FrameRecord
{
    bool m_valid = false;  // false: equal to no record
    // The title sequence's frame (only its last phases, which cover the whole buffer
    // before drawing, are recorded), or -1 on the play screen.
    int m_titlePhase = -1;
    const uint32_t* m_buffer = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    ImageMark m_font;  // the main sheet: tiles, glyphs, selection mark, sparkles
    std::vector<Sprite> m_fontSprites;
    ImageMark m_button;
    std::vector<Sprite> m_buttonSprites;
    // The play screen from here on.
    int m_offset = 0;
    int m_boardX = 0;
    int m_boardY = 0;
    ImageMark m_grid;
    std::vector<CanvasItem> m_items;
    int m_selectedItem = -1;
    KeyboardMarks m_keys;
    std::vector<SparkleDraw> m_flights;
    bool m_sparkleShown = false;
    SparkleDraw m_sparkle;
    int m_highestScore = 0;
    int m_score = 0;
    bool m_noMoreMoves = false;
    ImageMark m_dialog;
    std::vector<Sprite> m_dialogSprites;
};

// The window's memory of its frames.
struct FrameMemory
{
    FrameRecord m_last;  // the last frame drawn
    FrameRecord m_next;  // the frame being decided (kept to reuse its storage)
    uint64_t m_lastBuffer = 0;  // the sample of the buffer the last frame left
    bool m_drawing = false;
    // Ready layers and the frames they were made for.
    Image m_backdrop;
    FrameRecord m_backdropFor;
    Image m_top;
    FrameRecord m_topFor;
};

ImageMark markImage(const Image& a_image);
// The same pixels drawn for both: equal records.
bool sameFrame(const FrameRecord& a_first, const FrameRecord& a_second);
// The same backdrop and board frame.
bool sameBackdrop(const FrameRecord& a_first, const FrameRecord& a_second);
// The same screen but for the sparkles: backdrop, board frame, tiles, selection, keyboard
// marks, score line, notice, dialog and button.
bool sameTop(const FrameRecord& a_first, const FrameRecord& a_second);
// Equal records apart from the idle sparkle.
bool sameButSparkle(const FrameRecord& a_first, const FrameRecord& a_second);
// Every pixel drawing the text can touch.
PixelRect textBounds(int a_x, int a_y, const char* a_text, const SpriteSheet& a_font);
bool overlaps(const PixelRect& a_first, const PixelRect& a_second);
// Every pixel a sparkle drawing can touch, for a sheet's sparkle sprites.
PixelRect sparkleBounds(const SparkleDraw& a_sparkle, const SpriteSheet& a_sheet);
