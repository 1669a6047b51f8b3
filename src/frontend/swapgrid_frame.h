// What the game window's frames are drawn from, so that a frame that cannot differ from
// the last one drawn is not drawn again, and the drawing of the play screen from that
// record alone, with the ready layers (the backdrop with the board's frame, and that with
// everything but the sparkles) that a frame copies instead of drawing them again while
// they stay the same.
// The play screen's drawing takes a record and the pictures, never the window (this
// module does not know it): whatever it shows is in the record by construction. Each
// record struct says once, in its tie(), what makes two of it equal; each layer's drawing
// is one list of what it draws, from which the rectangles it covers are taken too.
// Limits: a picture is told apart by where its pixels are, its size and a sample of its
// pixels, not by all of them; so is the buffer the last frame left, and a frame is taken
// to start from that buffer when the sample agrees (the window's own drawing outside a
// frame forgets the last frame).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "canvas.h"
#include "windowing.h"

// The fields of a record, for its equality: references, and floats by their bits, so that
// a frame is skipped only when it draws with exactly the same numbers.
namespace details
{
struct FloatBits
{
    FloatBits(float a_value) : m_value(a_value) {}
    float m_value;
};
inline bool operator==(const FloatBits& a_first, const FloatBits& a_second)
{
    return std::memcmp(&a_first.m_value, &a_second.m_value, sizeof(float)) == 0;
}
template <class T>
struct Field
{
    using Type = const T&;
};
template <>
struct Field<float>
{
    using Type = FloatBits;
};
}  // namespace details

template <class... T>
std::tuple<typename details::Field<T>::Type...> recordFields(const T&... a_fields)
{
    return std::tuple<typename details::Field<T>::Type...>(a_fields...);
}

// Equality of every record struct, from its tie().
template <class T>
auto operator==(const T& a_first, const T& a_second) -> decltype(a_first.tie() == a_second.tie())
{
    return a_first.tie() == a_second.tie();
}

// The same cut of the same picture; the same drawing of a canvas item. Written out field
// by field (scales by their bits): every frame compares a hundred of each.
inline bool operator==(const Sprite& a, const Sprite& b)
{
    return a.m_image == b.m_image && a.m_x == b.m_x && a.m_y == b.m_y && a.m_width == b.m_width &&
           a.m_height == b.m_height;
}
inline bool operator==(const CanvasItem& a, const CanvasItem& b)
{
    return a.m_x == b.m_x && a.m_y == b.m_y && a.m_sprite == b.m_sprite && a.m_visible == b.m_visible &&
           a.m_alpha == b.m_alpha && a.m_mode == b.m_mode && a.m_spare == b.m_spare &&
           details::FloatBits(a.m_scaleX) == details::FloatBits(b.m_scaleX) &&
           details::FloatBits(a.m_scaleY) == details::FloatBits(b.m_scaleY);
}

// Which pixels a picture has, cheaply: where they are, how many, and a sample of them.
struct ImageMark
{
    const uint32_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t sample = 0;
    auto tie() const { return recordFields(pixels, width, height, sample); }
};

// A sprite sheet as a frame draws from it.
struct SheetMark
{
    ImageMark m_image;
    std::vector<Sprite> m_sprites;
};
// Every frame compares each sheet's sprites, equal nearly always: their bytes are compared
// at once (a sprite has no padding, so equal bytes are equal fields).
static_assert(sizeof(Sprite) == sizeof(const Image*) + 4 * sizeof(uint32_t), "a sprite has padding");
inline bool sameSprites(const std::vector<Sprite>& a, const std::vector<Sprite>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Sprite)) == 0);
}
inline bool operator==(const SheetMark& a, const SheetMark& b)
{
    return a.m_image == b.m_image && sameSprites(a.m_sprites, b.m_sprites);
}

// One call of the sparkle drawing.
struct SparkleDraw
{
    int x = 0;
    int y = 0;
    int count = 0;
    int frame = 0;
    float radius = 0.0f;
    auto tie() const { return recordFields(x, y, count, frame, radius); }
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
    auto tie() const
    {
        return recordFields(cursorShown, column, row, pickedItem, hintShown, hintColumn1, hintRow1, hintColumn2,
                            hintRow2);
    }
};

// What every screen's frame draws on and with: the buffer, and the text and button sheets.
struct FrameBase
{
    const uint32_t* m_buffer = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    SheetMark m_font;  // the main sheet: tiles, glyphs, selection mark, sparkles
    SheetMark m_button;
    auto tie() const { return recordFields(m_buffer, m_width, m_height, m_font, m_button); }
};

// The play screen's layers, bottom up. The backdrop: the gradient and the board's frame,
// the board slid a_offset to the right.
struct BackdropLayer
{
    int m_offset = 0;
    int m_boardX = 0;
    int m_boardY = 0;
    ImageMark m_grid;
    auto tie() const { return recordFields(m_offset, m_boardX, m_boardY, m_grid); }
};

// The tiles, the selected tile over them and the keyboard's marks.
struct BoardLayer
{
    int m_cellSize = 0;
    Canvas m_tiles;
    int m_selectedItem = -1;
    KeyboardMarks m_keys;
    auto tie() const { return recordFields(m_cellSize, m_tiles.m_items, m_selectedItem, m_keys); }
};

// What a match was worth, rising from its tiles: its text (the points, and from a
// cascade's second step on the step too: "50 x2"), after a drawn plus sign, at alpha
// `alpha`.
struct ScorePopup
{
    int x = 0;
    int y = 0;
    int alpha = 0;
    std::array<char, 32> text{};
    auto tie() const { return recordFields(x, y, alpha, text); }
};

// The score line, the end-of-game notice, the dialog and the New button; and the player's
// additions, all absent unless chosen: the mark of the muted sound, the score popups, and
// the panel with the final score ("NEW BEST" when it beat the record) and a New button.
struct TopLayer
{
    int m_highestScore = 0;
    int m_score = 0;
    bool m_noMoreMoves = false;
    SheetMark m_dialog;
    bool m_muted = false;
    std::vector<ScorePopup> m_popups;
    bool m_finalPanel = false;
    bool m_newBest = false;
    auto tie() const
    {
        return recordFields(m_highestScore, m_score, m_noMoreMoves, m_dialog, m_muted, m_popups, m_finalPanel,
                            m_newBest);
    }
};

// The removed tiles' sparkles and the idle sparkle.
struct SparkleLayer
{
    std::vector<SparkleDraw> m_flights;
    bool m_sparkleShown = false;
    SparkleDraw m_sparkle;  // all zero while it is hidden
    auto tie() const { return recordFields(m_flights, m_sparkleShown, m_sparkle); }
};

// The title's pictures, on the title's recorded frames.
struct TitleLayer
{
    ImageMark m_background;
    ImageMark m_title;
    ImageMark m_splash;
    auto tie() const { return recordFields(m_background, m_title, m_splash); }
};

struct FrameRecord
{
    bool m_valid = false;  // false: equal to no record
    // The title sequence's frame, or -1 on the play screen. Only frames whose first
    // drawing covers the whole buffer are recorded; the hold between the fades is one
    // phase (c_titleHoldFrame), and so is the Play button's (c_playButtonFrame).
    int m_titlePhase = -1;
    // What a screen shown over the others (the options) shows, as one number; 0 for none.
    // Such a frame is compared by it and its base alone.
    uint64_t m_overlay = 0;
    FrameBase m_base;
    TitleLayer m_title;
    // The play screen from here on.
    BackdropLayer m_backdrop;
    BoardLayer m_board;
    TopLayer m_top;
    SparkleLayer m_sparkles;
};

// The pictures the play screen draws with (a record holds only their marks).
struct PlayPictures
{
    const Image& m_grid;
    const SpriteSheet& m_font;
    const SpriteSheet& m_button;
    const SpriteSheet& m_dialog;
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
    // The title's background with the title over it, under the splash's fade and hold,
    // and the pictures and buffer size it was made from.
    Image m_titleBase;
    TitleLayer m_titleBaseFor;
    // The backdrop's gradient alone, at the size it was made for, and for each of its rows
    // the first row equal to it (a copy from a row that repeats finds it in the cache).
    Image m_gradient;
    std::vector<uint32_t> m_gradientRows;
    // For each of the title's pictures (background, title, splash), the span of each row
    // outside which it shows nothing drawn at (0, 0), and the pictures they were found for.
    std::vector<PixelRect> m_titleShown[3];
    TitleLayer m_titleShownFor;
    // A play frame that differs from the last one only in the board's slide, some tiles,
    // the selected tile, the keyboard's marks, the top layer's items or the sparkles is
    // drawn again only in the boxes that cover those changes (each box from the backdrop
    // up, in a full-size scratch picture, then copied in): m_boxesOnly
    // says the last frame drawn was, and m_boxes are its boxes.
    bool m_boxesOnly = false;
    std::vector<PixelRect> m_boxes;
    Image m_scratch;
    // While a frame is drawn in boxes: what its canvas items and its sparkles cover, the
    // items some box touches, and those the box being drawn touches. m_itemBoundsOfLast
    // says m_itemBounds holds m_last's (the next frame then measures only the items that
    // changed).
    std::vector<PixelRect> m_itemBounds;
    bool m_itemBoundsOfLast = false;
    std::vector<PixelRect> m_sparkleBounds;
    std::vector<uint32_t> m_touchedItems;
    std::vector<uint32_t> m_boxItems;
};

ImageMark markImage(const Image& a_image);
// Fills a_mark (keeping its storage: a frame is recorded into the same record each time).
void markSheet(SheetMark& a_mark, const SpriteSheet& a_sheet);
// The same pixels drawn for both: equal records.
bool sameFrame(const FrameRecord& a_first, const FrameRecord& a_second);
// The same backdrop and board frame.
bool sameBackdrop(const FrameRecord& a_first, const FrameRecord& a_second);
// The same screen but for the sparkles.
bool sameTop(const FrameRecord& a_first, const FrameRecord& a_second);
// Equal records apart from the idle sparkle.
bool sameButSparkle(const FrameRecord& a_first, const FrameRecord& a_second);

// Draws the play screen of a_record into a_buffer (the record's buffer), from the ready
// layers of a_memory where they hold it, which it keeps up to date, and only in the boxes
// of what changed where a_memory's last frame is what a_buffer holds.
void drawPlayFrame(const FrameRecord& a_record, const PlayPictures& a_pictures, FrameMemory& a_memory,
                   Image& a_buffer);
// The tile of canvas item a_item again, with the selection mark over it, above every other
// tile: how a tile held by the pointer or picked by the keys shows.
void drawSelectedTile(Image& a_buffer, const Canvas& a_tiles, const SpriteSheet& a_font, int a_item);
// The keyboard cursor's frame (a dark and a light one-pixel outline, which show on any
// colour) around the rectangle.
void drawCursorFrame(Image& a_buffer, int a_x, int a_y, int a_w, int a_h);

// The gradient alone at a_buffer's size, made once for each size.
const Image& readyGradient(FrameMemory& a_memory, const Image& a_buffer);

// Every pixel drawing the text can touch.
PixelRect textBounds(int a_x, int a_y, const char* a_text, const SpriteSheet& a_font);
inline bool overlaps(const PixelRect& a, const PixelRect& b)
{
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width &&
           a.y < b.y + b.height && b.y < a.y + a.height;
}
PixelRect intersectRect(const PixelRect& a_first, const PixelRect& a_second);  // empty where they do not overlap
// Every pixel a sparkle drawing can touch, for a sheet's sparkle sprites.
PixelRect sparkleBounds(const SparkleDraw& a_sparkle, const SpriteSheet& a_sheet);
// Every pixel drawing the canvas item can touch with the canvas shifted a_offsetX to the
// right; false, with nothing said of its pixels, for an item this cannot tell (a sprite mode
// outside 0-4 or a scale that is negative or not a number, which print when drawn).
bool itemBounds(const CanvasItem& a_item, int a_offsetX, PixelRect& a_bounds);
