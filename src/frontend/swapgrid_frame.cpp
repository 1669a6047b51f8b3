// Frame records: how they are compared, the play screen drawn from one, and the pixels its
// layers cover.
#include "swapgrid_frame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "layout.h"
#include "widgets.h"

namespace
{
const int c_imageSamples = 16;
const char c_newLabel[] = "New";
const char c_noMoreMovesText[] = "NO MORE MOVES";
const char c_newBestText[] = "NEW BEST";
// The keyboard's cursor frames a tile's sprite with two one-pixel outlines, so it shows on
// light and dark tiles alike.
const int c_cursorSize = 32;
const uint32_t c_cursorDark = 0xff201810u;
const uint32_t c_cursorLight = 0xfff0f8ffu;

// What every frame draws on and with, in the same kind of frame.
bool sameBase(const FrameRecord& a, const FrameRecord& b)
{
    return a.m_valid && b.m_valid && a.m_titlePhase == b.m_titlePhase && a.m_overlay == b.m_overlay &&
           a.m_base == b.m_base && a.m_title == b.m_title;
}

// sameBackdrop and sameTop where a_sameBase already says whether the bases are equal: a
// frame compares its bases (every sprite of the sheets) with the last frame's once, not at
// each question it asks about the two records.
bool sameBackdropGiven(const FrameRecord& a, const FrameRecord& b, bool a_sameBase)
{
    return a_sameBase && a.m_titlePhase < 0 && a.m_backdrop == b.m_backdrop;
}
bool sameTopGiven(const FrameRecord& a, const FrameRecord& b, bool a_sameBase)
{
    return sameBackdropGiven(a, b, a_sameBase) && a.m_board == b.m_board && a.m_top == b.m_top;
}

// A one-pixel rectangle outline, clipped to the image.
void drawOutline(Image& a_image, int a_x, int a_y, int a_w, int a_h, uint32_t a_colour)
{
    const int width = int(a_image.m_width), height = int(a_image.m_height);
    auto plot = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            a_image.m_pixels[size_t(y) * size_t(width) + size_t(x)] = a_colour;
    };
    for (int x = a_x; x < a_x + a_w; ++x)
    {
        plot(x, a_y);
        plot(x, a_y + a_h - 1);
    }
    for (int y = a_y + 1; y < a_y + a_h - 1; ++y)
    {
        plot(a_x, y);
        plot(a_x + a_w - 1, y);
    }
}

void drawMarkAt(Image& a_buffer, const SpriteSheet& a_font, int a_x, int a_y)
{
    if (const Sprite* mark = sheetSprite(a_font, c_selectionMarkSprite))
        drawSprite(a_buffer, a_x, a_y, *mark, 255, SpriteMode::MaskConstantAlpha, 1.0f, 1.0f);
}

// Where a board cell is drawn: the board slid the backdrop's offset to the right.
int cellX(const FrameRecord& a_record, int a_column)
{
    return a_record.m_backdrop.m_offset + a_record.m_backdrop.m_boardX + a_column * a_record.m_board.m_cellSize;
}
int cellY(const FrameRecord& a_record, int a_row)
{
    return a_record.m_backdrop.m_boardY + a_row * a_record.m_board.m_cellSize;
}

void drawKeyboardMarks(Image& a_buffer, const FrameRecord& a_record, const SpriteSheet& a_font)
{
    const BoardLayer& board = a_record.m_board;
    const KeyboardMarks& marks = board.m_keys;
    if (marks.cursorShown)
    {
        if (marks.pickedItem >= 0)
            drawSelectedTile(a_buffer, board.m_tiles, a_font, marks.pickedItem);
        drawCursorFrame(a_buffer, cellX(a_record, marks.column), cellY(a_record, marks.row), c_cursorSize,
                        c_cursorSize);
    }
    if (marks.hintShown)
    {
        drawMarkAt(a_buffer, a_font, cellX(a_record, marks.hintColumn1), cellY(a_record, marks.hintRow1));
        drawMarkAt(a_buffer, a_font, cellX(a_record, marks.hintColumn2), cellY(a_record, marks.hintRow2));
    }
}

// The backdrop and the board's frame, from the ready layer where it was made for the same
// values. A layer is made once the same values come twice in a row, so frames that keep
// changing (a slide, a cascade) pay no copy for it.
void drawBackdrop(const FrameRecord& a_record, const PlayPictures& a_pictures, FrameMemory& a_memory, bool a_baseAsLast,
                  Image& a_buffer)
{
    if (sameBackdrop(a_memory.m_backdropFor, a_record))
    {
        a_buffer.m_pixels = a_memory.m_backdrop.m_pixels;
        return;
    }
    const BackdropLayer& backdrop = a_record.m_backdrop;
    drawTestGradient(a_buffer);
    drawImageWithAlpha(a_buffer, backdrop.m_offset + backdrop.m_boardX - c_gridFrameMargin,
                       backdrop.m_boardY - c_gridFrameMargin, a_pictures.m_grid);
    if (sameBackdropGiven(a_memory.m_last, a_record, a_baseAsLast))
    {
        a_memory.m_backdrop = a_buffer;
        a_memory.m_backdropFor = a_record;
    }
}

// The tiles at the slide's offset, the selected tile (where the pointer holds it, without
// the offset) and the keyboard's marks.
void drawBoard(const FrameRecord& a_record, const PlayPictures& a_pictures, Image& a_buffer)
{
    const BoardLayer& board = a_record.m_board;
    drawCanvas(a_buffer, a_record.m_backdrop.m_offset, 0, board.m_tiles);
    drawSelectedTile(a_buffer, board.m_tiles, a_pictures.m_font, board.m_selectedItem);
    drawKeyboardMarks(a_buffer, a_record, a_pictures.m_font);
}

// One thing the top layer draws: a text at (x, y), the dialog's frame, or a labelled button.
struct TopItem
{
    enum Kind
    {
        Text,
        Dialog,
        Button,
        MutedMark,
        Popup,  // a text at alpha `alpha`, a drawn plus sign before it
    };
    Kind kind;
    Rect rect;
    const char* text;
    int alpha = 255;
};

const int c_maxPopups = 16;

// The top layer, in drawing order: the score line, the notice, the dialog and New, then
// the additions: the muted mark, the popups, the final panel.
struct TopItems
{
    char m_scoreLine[256];
    char m_finalLine[64];
    TopItem m_items[12 + c_maxPopups];
    int m_count = 0;
};

// Pixels of a_colour (0xAARRGGBB order of the buffer's words, as the cursor's) over the
// rectangle at a_alpha, clipped.
void blendRect(Image& a_image, int a_x, int a_y, int a_w, int a_h, uint32_t a_colour, int a_alpha)
{
    const int x1 = std::max(a_x, 0), y1 = std::max(a_y, 0);
    const int x2 = std::min(a_x + a_w, int(a_image.m_width)), y2 = std::min(a_y + a_h, int(a_image.m_height));
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
        {
            uint32_t& pixel = a_image.m_pixels[size_t(y) * a_image.m_width + size_t(x)];
            uint32_t mixed = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8)
            {
                const uint32_t src = (a_colour >> shift) & 0xffu, dst = (pixel >> shift) & 0xffu;
                mixed |= ((src * uint32_t(a_alpha) + dst * uint32_t(255 - a_alpha)) / 255u) << shift;
            }
            pixel = mixed;
        }
}

// A small speaker with a cross beside it, dark under light so it shows on any backdrop.
void drawMutedMark(Image& a_buffer, const Rect& a_rect)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        const uint32_t colour = pass == 0 ? c_cursorDark : c_cursorLight;
        const int grow = pass == 0 ? 1 : 0;
        auto box = [&](int x, int y, int w, int h) {
            blendRect(a_buffer, a_rect.x + x - grow, a_rect.y + y - grow, w + 2 * grow, h + 2 * grow, colour, 255);
        };
        box(1, 7, 4, 6);  // the speaker's body
        for (int i = 0; i < 5; ++i)
            box(5 + i, 6 - i, 1, 8 + 2 * i);  // its cone
        for (int i = 0; i < 6; ++i)
        {
            box(12 + i, 7 + i, 2, 1);  // the cross
            box(17 - i, 7 + i, 2, 1);
        }
    }
}

void drawPopup(Image& a_buffer, const SpriteSheet& a_font, const TopItem& a_item)
{
    const Rect& r = a_item.rect;
    // The font has no plus sign: two bars of the glyphs' height, lit over a dark edge.
    blendRect(a_buffer, r.x + 1, r.y + 9, 12, 4, c_cursorDark, a_item.alpha);
    blendRect(a_buffer, r.x + 5, r.y + 5, 4, 12, c_cursorDark, a_item.alpha);
    blendRect(a_buffer, r.x + 2, r.y + 10, 10, 2, c_cursorLight, a_item.alpha);
    blendRect(a_buffer, r.x + 6, r.y + 6, 2, 10, c_cursorLight, a_item.alpha);
    int x = r.x + c_glyphAdvance;
    for (const char* c = a_item.text; *c != '\0'; ++c, x += c_glyphAdvance)
        if (const Sprite* glyph = sheetSprite(a_font, letterIndex(*c)))
            if (*c != ' ')
                drawSprite(a_buffer, x, r.y, *glyph, uint8_t(a_item.alpha), SpriteMode::MaskConstantAlpha, 1.0f,
                           1.0f);
}

// printf's "%04i" of a_value at a_out (at most 11 characters, no terminator).
char* putPadded(char* a_out, int a_value)
{
    char digits[10];
    int count = 0;
    uint32_t magnitude = a_value < 0 ? 0u - uint32_t(a_value) : uint32_t(a_value);
    do
    {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (a_value < 0)
        *a_out++ = '-';
    for (int width = count + (a_value < 0 ? 1 : 0); width < 4; ++width)
        *a_out++ = '0';
    while (count > 0)
        *a_out++ = digits[--count];
    return a_out;
}

// "Highest %04i   Score %04i", written out by hand: every frame drawn writes it, some
// twice, and printf's machinery cost more than all the rest of the top layer's bookkeeping.
void writeScoreLine(char* a_out, int a_highest, int a_score)
{
    const char highest[] = "Highest ";
    const char score[] = "   Score ";
    a_out = std::copy(highest, highest + sizeof(highest) - 1, a_out);
    a_out = putPadded(a_out, a_highest);
    a_out = std::copy(score, score + sizeof(score) - 1, a_out);
    *putPadded(a_out, a_score) = '\0';
}

void listTopItems(const TopLayer& a_top, const FrameBase& a_base, TopItems& a_list)
{
    const int w = int(a_base.m_width), h = int(a_base.m_height);
    static_assert(sizeof(a_list.m_scoreLine) >= 8 + 11 + 9 + 11 + 1, "the score line's room");
    writeScoreLine(a_list.m_scoreLine, a_top.m_highestScore, a_top.m_score);
    a_list.m_count = 0;
    auto add = [&](const TopItem& a_item) { a_list.m_items[a_list.m_count++] = a_item; };
    add({TopItem::Text, {c_scoreLineX, c_scoreLineY, 0, 0}, a_list.m_scoreLine});
    if (a_top.m_noMoreMoves)
        add({TopItem::Text, {c_noMoreMovesX, c_noMoreMovesY, 0, 0}, c_noMoreMovesText});
    add({TopItem::Dialog, dialogRect(w, h), nullptr});
    add({TopItem::Button, newButtonRect(w, h), c_newLabel});
    if (a_top.m_muted)
        add({TopItem::MutedMark, mutedMarkRect(w), nullptr});
    for (size_t i = 0; i < std::min(a_top.m_popups.size(), size_t(c_maxPopups)); ++i)
    {
        const ScorePopup& popup = a_top.m_popups[i];
        const char* text = popup.text.data();
        const int width = c_glyphAdvance * (1 + int(strnlen(text, popup.text.size())));
        add({TopItem::Popup, {popup.x - width / 2, popup.y, width, c_glyphHeight}, text, popup.alpha});
    }
    if (a_top.m_finalPanel)
    {
        const Rect panel = finalPanelRect(w, h);
        snprintf(a_list.m_finalLine, sizeof(a_list.m_finalLine), "Score %i", a_top.m_score);
        auto centred = [&](const char* a_text) { return (w - c_glyphAdvance * int(strlen(a_text))) / 2; };
        add({TopItem::Dialog, panel, nullptr});
        add({TopItem::Text, {centred(a_list.m_finalLine), panel.y + 22, 0, 0}, a_list.m_finalLine});
        if (a_top.m_newBest)
            add({TopItem::Text, {centred(c_newBestText), panel.y + 56, 0, 0}, c_newBestText});
        add({TopItem::Button, finalNewButtonRect(w, h), c_newLabel});
    }
}

void drawTopItem(Image& a_buffer, const PlayPictures& a_pictures, const TopItem& a_item)
{
    const Rect& r = a_item.rect;
    switch (a_item.kind)
    {
    case TopItem::Text:
        drawText(a_buffer, a_pictures.m_font, r.x, r.y, a_item.text);
        break;
    case TopItem::Dialog:
        drawNineSlice(a_buffer, r.x, r.y, r.w, r.h, a_pictures.m_dialog);
        break;
    case TopItem::Button:
        drawButton(a_buffer, a_pictures.m_button, a_pictures.m_font, r.x, r.y, r.w, r.h, a_item.text);
        break;
    case TopItem::MutedMark:
        drawMutedMark(a_buffer, r);
        break;
    case TopItem::Popup:
        drawPopup(a_buffer, a_pictures.m_font, a_item);
        break;
    }
}

// Every pixel the drawing of a_item can touch: at most two rectangles (a button's frame
// and its label).
struct Covered
{
    PixelRect m_rects[2];
    int m_count = 0;
};

bool touches(const Covered& a_covered, const PixelRect& a_box)
{
    return std::any_of(a_covered.m_rects, a_covered.m_rects + a_covered.m_count,
                       [&](const PixelRect& r) { return overlaps(r, a_box); });
}

Covered coveredBy(const TopItem& a_item, const PlayPictures& a_pictures)
{
    const Rect& r = a_item.rect;
    Covered covered;
    switch (a_item.kind)
    {
    case TopItem::Text:
        covered.m_rects[covered.m_count++] = textBounds(r.x, r.y, a_item.text, a_pictures.m_font);
        break;
    case TopItem::Dialog:
        covered.m_rects[covered.m_count++] = {r.x, r.y, r.w, r.h};
        break;
    case TopItem::MutedMark:  // its dark edge reaches a pixel out
        covered.m_rects[covered.m_count++] = {r.x - 1, r.y - 1, r.w + 2, r.h + 2};
        break;
    case TopItem::Popup:
        covered.m_rects[covered.m_count++] = unionRect({r.x, r.y, c_glyphAdvance, c_glyphHeight},
                                                       textBounds(r.x + c_glyphAdvance, r.y, a_item.text,
                                                                  a_pictures.m_font));
        break;
    case TopItem::Button:
    {
        int labelX = 0, labelY = 0;
        buttonLabelPosition(r.x, r.y, r.w, r.h, a_item.text, labelX, labelY);
        covered.m_rects[covered.m_count++] = {r.x, r.y, r.w, r.h};
        covered.m_rects[covered.m_count++] = textBounds(labelX, labelY, a_item.text, a_pictures.m_font);
        break;
    }
    }
    return covered;
}

void drawSparkleLayer(const SparkleLayer& a_sparkles, const PlayPictures& a_pictures, Image& a_buffer)
{
    auto draw = [&](const SparkleDraw& s) {
        drawSparkles(a_buffer, a_pictures.m_font, s.x, s.y, s.count, s.frame, s.radius);
    };
    std::for_each(a_sparkles.m_flights.begin(), a_sparkles.m_flights.end(), draw);
    if (a_sparkles.m_sparkleShown)
        draw(a_sparkles.m_sparkle);
}

// Whether no sparkle of a_sparkles touches the top layer (what its a_count items cover): the
// top items may then be drawn before the sparkles, and kept in the ready layer below them.
bool sparklesClearOfTop(const SparkleLayer& a_sparkles, const Covered* a_top, int a_count, const SpriteSheet& a_font)
{
    auto clear = [&](const SparkleDraw& a_sparkle) {
        const PixelRect bounds = sparkleBounds(a_sparkle, a_font);
        return std::none_of(a_top, a_top + a_count,
                            [&](const Covered& a_covered) { return touches(a_covered, bounds); });
    };
    return std::all_of(a_sparkles.m_flights.begin(), a_sparkles.m_flights.end(), clear) &&
           (!a_sparkles.m_sparkleShown || clear(a_sparkles.m_sparkle));
}

// Copies a_rect of a_layer, clipped, into a_dst of the same size.
void restoreFromLayer(Image& a_dst, const Image& a_layer, const PixelRect& a_rect)
{
    const int x1 = std::max(a_rect.x, 0), y1 = std::max(a_rect.y, 0);
    const int x2 = int(std::min<int64_t>(int64_t(a_rect.x) + a_rect.width, a_dst.m_width));
    const int y2 = int(std::min<int64_t>(int64_t(a_rect.y) + a_rect.height, a_dst.m_height));
    for (int y = y1; y < y2 && x1 < x2; ++y)
    {
        const size_t at = size_t(y) * a_dst.m_width + size_t(x1);
        std::copy_n(a_layer.m_pixels.data() + at, x2 - x1, a_dst.m_pixels.data() + at);
    }
}
}  // namespace

ImageMark markImage(const Image& a_image)
{
    ImageMark mark;
    mark.pixels = a_image.m_pixels.data();
    mark.width = a_image.m_width;
    mark.height = a_image.m_height;
    const size_t count = a_image.m_pixels.size();
    uint64_t sample = count;
    for (int i = 0; count > 0 && i < c_imageSamples; ++i)
    {
        const size_t at = size_t(i) * (count - 1) / (c_imageSamples - 1);
        sample = (sample ^ a_image.m_pixels[at]) * 0x100000001B3ull;
    }
    mark.sample = sample;
    return mark;
}

void markSheet(SheetMark& a_mark, const SpriteSheet& a_sheet)
{
    a_mark.m_image = markImage(a_sheet.m_image);
    // The record being filled held a frame before the last one, whose sprites are nearly
    // always the sheet's still: they are kept then instead of written again.
    if (!sameSprites(a_mark.m_sprites, a_sheet.m_sprites))
        a_mark.m_sprites = a_sheet.m_sprites;
}

bool sameBackdrop(const FrameRecord& a, const FrameRecord& b)
{
    return sameBackdropGiven(a, b, sameBase(a, b));
}

bool sameTop(const FrameRecord& a, const FrameRecord& b)
{
    return sameTopGiven(a, b, sameBase(a, b));
}

bool sameButSparkle(const FrameRecord& a, const FrameRecord& b)
{
    if (a.m_titlePhase >= 0 || b.m_titlePhase >= 0 || a.m_overlay != 0 || b.m_overlay != 0)
        return sameBase(a, b);
    return sameTop(a, b) && a.m_sparkles.m_flights == b.m_sparkles.m_flights;
}

bool sameFrame(const FrameRecord& a, const FrameRecord& b)
{
    return sameButSparkle(a, b) && (a.m_titlePhase >= 0 || a.m_sparkles == b.m_sparkles);
}

void drawCursorFrame(Image& a_buffer, int a_x, int a_y, int a_w, int a_h)
{
    drawOutline(a_buffer, a_x - 2, a_y - 2, a_w + 4, a_h + 4, c_cursorDark);
    drawOutline(a_buffer, a_x - 1, a_y - 1, a_w + 2, a_h + 2, c_cursorLight);
}

void drawSelectedTile(Image& a_buffer, const Canvas& a_tiles, const SpriteSheet& a_font, int a_item)
{
    if (a_item < 0 || a_item >= int(a_tiles.m_items.size()))
        return;
    const CanvasItem& item = a_tiles.m_items[size_t(a_item)];
    drawSprite(a_buffer, item.m_x, item.m_y, *item.m_sprite, 255, SpriteMode::MaskConstantAlpha, 1.0f, 1.0f);
    drawMarkAt(a_buffer, a_font, item.m_x, item.m_y);
}

namespace
{
// Boxes this many pixels apart or less are drawn as one.
const int c_boxMergeSlack = 256;
// A frame whose boxes cover more than this part of the buffer (in 1/16) is drawn whole.
const int c_boxesAtMost = 8;

int64_t area(const PixelRect& a_rect)
{
    return a_rect.width > 0 && a_rect.height > 0 ? int64_t(a_rect.width) * a_rect.height : 0;
}

// Adds a_rect to a_boxes, merged with every box where one box covers both at little more
// cost than the two apart.
void addBox(std::vector<PixelRect>& a_boxes, PixelRect a_rect, const PixelRect& a_buffer)
{
    a_rect = intersectRect(a_rect, a_buffer);
    if (area(a_rect) == 0)
        return;
    for (size_t i = 0; i < a_boxes.size();)
    {
        const PixelRect both = unionRect(a_boxes[i], a_rect);
        if (area(both) <= area(a_boxes[i]) + area(a_rect) + c_boxMergeSlack)
        {
            a_rect = both;
            a_boxes.erase(a_boxes.begin() + std::ptrdiff_t(i));
            i = 0;
        }
        else
            ++i;
    }
    a_boxes.push_back(a_rect);
}

// Canvas item a_item's drawing as the selected tile (its sprite and the selection mark
// over it); empty for no item.
PixelRect selectedBounds(const BoardLayer& a_board, int a_item, const SpriteSheet& a_font)
{
    if (a_item < 0 || a_item >= int(a_board.m_tiles.m_items.size()))
        return PixelRect();
    const CanvasItem& item = a_board.m_tiles.m_items[size_t(a_item)];
    PixelRect bounds = {item.m_x, item.m_y, int(item.m_sprite->m_width), int(item.m_sprite->m_height)};
    if (const Sprite* mark = sheetSprite(a_font, c_selectionMarkSprite))
        bounds = unionRect(bounds, {item.m_x, item.m_y, int(mark->m_width), int(mark->m_height)});
    return bounds;
}

// Every pixel the keyboard's marks can touch: the cursor with its picked tile, and the
// hint's two marks.
Covered keyMarksBounds(const FrameRecord& a_record, const SpriteSheet& a_font)
{
    const KeyboardMarks& marks = a_record.m_board.m_keys;
    Covered covered;
    if (marks.cursorShown)
        covered.m_rects[covered.m_count++] =
            unionRect(selectedBounds(a_record.m_board, marks.pickedItem, a_font),
                      {cellX(a_record, marks.column) - 2, cellY(a_record, marks.row) - 2, c_cursorSize + 4,
                       c_cursorSize + 4});
    const Sprite* mark = sheetSprite(a_font, c_selectionMarkSprite);
    if (marks.hintShown && mark)
    {
        const int w = int(mark->m_width), h = int(mark->m_height);
        covered.m_rects[covered.m_count++] =
            unionRect({cellX(a_record, marks.hintColumn1), cellY(a_record, marks.hintRow1), w, h},
                      {cellX(a_record, marks.hintColumn2), cellY(a_record, marks.hintRow2), w, h});
    }
    return covered;
}

// The board's frame picture as the backdrop places it.
PixelRect gridBounds(const FrameRecord& a_record)
{
    const BackdropLayer& backdrop = a_record.m_backdrop;
    return {backdrop.m_offset + backdrop.m_boardX - c_gridFrameMargin, backdrop.m_boardY - c_gridFrameMargin,
            int(backdrop.m_grid.width), int(backdrop.m_grid.height)};
}

bool sameTopItem(const TopItem& a, const TopItem& b)
{
    return a.kind == b.kind && a.rect.x == b.rect.x && a.rect.y == b.rect.y && a.rect.w == b.rect.w &&
           a.rect.h == b.rect.h && a.alpha == b.alpha &&
           (a.text == nullptr ? b.text == nullptr : b.text != nullptr && strcmp(a.text, b.text) == 0);
}

// Boxes what each item of a_items that a_others does not draw too covers. The lists are
// built in one order, so the items both draw stay in the same order.
void addTopChanges(std::vector<PixelRect>& a_boxes, const TopItems& a_items, const TopItems& a_others,
                   const PlayPictures& a_pictures, const PixelRect& a_buffer)
{
    for (int i = 0; i < a_items.m_count; ++i)
    {
        const TopItem& item = a_items.m_items[i];
        if (std::any_of(a_others.m_items, a_others.m_items + a_others.m_count,
                        [&](const TopItem& a_other) { return sameTopItem(item, a_other); }))
            continue;
        const Covered covered = coveredBy(item, a_pictures);
        for (int r = 0; r < covered.m_count; ++r)
            addBox(a_boxes, covered.m_rects[r], a_buffer);
    }
}

// The same backdrop but perhaps for the slide's offset (a_sameBase: the same bases).
bool sameBackdropBesidesOffset(const FrameRecord& a, const FrameRecord& b, bool a_sameBase)
{
    BackdropLayer unslid = b.m_backdrop;
    unslid.m_offset = a.m_backdrop.m_offset;
    return a_sameBase && a.m_titlePhase < 0 && unslid == a.m_backdrop;
}

// The boxes that cover every pixel in which a_record's frame differs from a_last's, when
// the two differ only in the board's offset, tiles, selected tile, keyboard marks, top
// layer's items and sparkles; false otherwise. a_sameBase says whether their bases are
// equal. a_itemBounds ends as itemBounds of each of a_record's canvas items; where
// a_boundsOfLast says it holds a_last's, only the items that changed are measured again.
bool changedBoxes(const FrameRecord& a_last, const FrameRecord& a_record, bool a_sameBase,
                  const PlayPictures& a_pictures, std::vector<PixelRect>& a_boxes,
                  std::vector<PixelRect>& a_itemBounds, bool a_boundsOfLast)
{
    a_boxes.clear();
    const BoardLayer& was = a_last.m_board;
    const BoardLayer& now = a_record.m_board;
    // A sheet that is no nine-slice says so at every frame that draws it: such frames are
    // drawn whole.
    if (!sameBackdropBesidesOffset(a_last, a_record, a_sameBase) || !(a_last.m_top.m_dialog == a_record.m_top.m_dialog) ||
        was.m_cellSize != now.m_cellSize || a_record.m_top.m_dialog.m_sprites.size() != c_nineSlicePieces ||
        a_record.m_base.m_button.m_sprites.size() != c_nineSlicePieces)
        return false;
    const PixelRect buffer = {0, 0, int(a_record.m_base.m_width), int(a_record.m_base.m_height)};
    const bool slid = a_last.m_backdrop.m_offset != a_record.m_backdrop.m_offset;
    if (slid)
    {
        addBox(a_boxes, gridBounds(a_last), buffer);
        addBox(a_boxes, gridBounds(a_record), buffer);
    }
    if (!(a_last.m_top == a_record.m_top))
    {
        TopItems before, after;
        listTopItems(a_last.m_top, a_last.m_base, before);
        listTopItems(a_record.m_top, a_record.m_base, after);
        addTopChanges(a_boxes, before, after, a_pictures, buffer);
        addTopChanges(a_boxes, after, before, a_pictures, buffer);
    }
    const std::vector<CanvasItem>& before = was.m_tiles.m_items;
    const std::vector<CanvasItem>& after = now.m_tiles.m_items;
    auto itemSame = [&](int a_item) {
        return a_item < 0 || (size_t(a_item) < before.size() && size_t(a_item) < after.size() &&
                              before[size_t(a_item)] == after[size_t(a_item)]) ||
               (size_t(a_item) >= before.size() && size_t(a_item) >= after.size());
    };
    const bool known = a_boundsOfLast && a_itemBounds.size() == before.size();
    a_itemBounds.resize(std::max(before.size(), after.size()));
    for (size_t i = 0; i < a_itemBounds.size(); ++i)
    {
        const bool same = !slid && itemSame(int(i));
        if (same && known)
            continue;
        PixelRect bounds;
        if (i < after.size() && !itemBounds(after[i], a_record.m_backdrop.m_offset, bounds))
            return false;
        if (!same && i < before.size())
        {
            PixelRect was = a_itemBounds[i];
            if (!known && !itemBounds(before[i], a_last.m_backdrop.m_offset, was))
                return false;
            addBox(a_boxes, was, buffer);
        }
        if (!same && i < after.size())
            addBox(a_boxes, bounds, buffer);
        a_itemBounds[i] = bounds;
    }
    a_itemBounds.resize(after.size());
    if (was.m_selectedItem != now.m_selectedItem || !itemSame(now.m_selectedItem))
    {
        addBox(a_boxes, selectedBounds(was, was.m_selectedItem, a_pictures.m_font), buffer);
        addBox(a_boxes, selectedBounds(now, now.m_selectedItem, a_pictures.m_font), buffer);
    }
    if (slid || !(was.m_keys == now.m_keys) || !itemSame(now.m_keys.cursorShown ? now.m_keys.pickedItem : -1))
    {
        for (const FrameRecord* record : {&a_last, &a_record})
        {
            const Covered marks = keyMarksBounds(*record, a_pictures.m_font);
            for (int r = 0; r < marks.m_count; ++r)
                addBox(a_boxes, marks.m_rects[r], buffer);
        }
    }
    if (!(a_last.m_sparkles == a_record.m_sparkles))
    {
        for (const SparkleLayer* sparkles : {&a_last.m_sparkles, &a_record.m_sparkles})
        {
            for (const SparkleDraw& flight : sparkles->m_flights)
                addBox(a_boxes, sparkleBounds(flight, a_pictures.m_font), buffer);
            if (sparkles->m_sparkleShown)
                addBox(a_boxes, sparkleBounds(sparkles->m_sparkle, a_pictures.m_font), buffer);
        }
    }
    int64_t covered = 0;
    for (const PixelRect& box : a_boxes)
        covered += area(box);
    return covered * 16 <= area(buffer) * c_boxesAtMost;
}

bool within(const PixelRect& a_inner, const PixelRect& a_outer)
{
    return a_inner.x >= a_outer.x && a_inner.y >= a_outer.y &&
           int64_t(a_inner.x) + a_inner.width <= int64_t(a_outer.x) + a_outer.width &&
           int64_t(a_inner.y) + a_inner.height <= int64_t(a_outer.y) + a_outer.height;
}

// What the things a play frame draws over its tiles cover, found once for all its boxes.
struct FrameBounds
{
    bool m_backdropReady = false;  // the backdrop's ready layer holds the frame's backdrop
    PixelRect m_selected;
    Covered m_marks;
    Covered m_top[sizeof(TopItems::m_items) / sizeof(TopItem)];
};

// What the sparkles of a_sparkles cover, the flights' first and then the idle sparkle's.
void findSparkleBounds(const SparkleLayer& a_sparkles, const SpriteSheet& a_font, std::vector<PixelRect>& a_bounds)
{
    a_bounds.clear();
    for (const SparkleDraw& flight : a_sparkles.m_flights)
        a_bounds.push_back(sparkleBounds(flight, a_font));
    if (a_sparkles.m_sparkleShown)
        a_bounds.push_back(sparkleBounds(a_sparkles.m_sparkle, a_font));
}

// The canvas items (by their a_itemBounds) that some box touches, in drawing order: the
// boxes look at these only.
void findTouchedItems(const std::vector<PixelRect>& a_itemBounds, const std::vector<PixelRect>& a_boxes,
                      std::vector<uint32_t>& a_touched)
{
    a_touched.clear();
    PixelRect all;
    for (const PixelRect& box : a_boxes)
        all = unionRect(all, box);
    for (size_t i = 0; i < a_itemBounds.size(); ++i)
        if (overlaps(a_itemBounds[i], all) && std::any_of(a_boxes.begin(), a_boxes.end(),
                        [&](const PixelRect& a_box) { return overlaps(a_itemBounds[i], a_box); }))
            a_touched.push_back(uint32_t(i));
}

void findFrameBounds(const FrameRecord& a_record, const PlayPictures& a_pictures, const TopItems& a_top,
                     FrameBounds& a_bounds)
{
    a_bounds.m_selected = selectedBounds(a_record.m_board, a_record.m_board.m_selectedItem, a_pictures.m_font);
    a_bounds.m_marks = keyMarksBounds(a_record, a_pictures.m_font);
    for (int i = 0; i < a_top.m_count; ++i)
        a_bounds.m_top[i] = coveredBy(a_top.m_items[i], a_pictures);
}

// Whether drawSpriteWithin draws only inside its rectangle: the unscaled modes, whose pixels
// each blend alone, so a part of the sprite comes out as the same part of the whole.
bool drawnWithin(const Sprite& a_sprite, int a_mode)
{
    return a_mode >= SpriteMode::Mask && a_mode <= SpriteMode::AlphaConstantAlpha && a_sprite.m_image &&
           a_sprite.m_width <= 1u << 20 && a_sprite.m_height <= 1u << 20;
}

// drawSprite, but where drawnWithin holds only the part inside a_within (the rest of the
// picture is left as it was); other sprites are drawn whole.
void drawSpriteWithin(Image& a_dst, const PixelRect& a_within, int a_x, int a_y, const Sprite& a_sprite,
                      uint8_t a_alpha, int a_mode, float a_scaleX, float a_scaleY)
{
    if (drawnWithin(a_sprite, a_mode))
        drawSpriteClipped(a_dst, a_x, a_y, a_sprite, a_alpha, a_mode, a_within.x, a_within.y, a_within.width,
                          a_within.height);
    else
        drawSprite(a_dst, a_x, a_y, a_sprite, a_alpha, a_mode, a_scaleX, a_scaleY);
}

// Whether everything drawBox draws for a_box lies inside it: the box may then be drawn
// straight into the buffer instead of through the scratch picture.
bool boxHoldsItsDrawing(const FrameRecord& a_record, const TopItems& a_top, const FrameBounds& a_bounds,
                        const PixelRect& a_box, const FrameMemory& a_memory)
{
    const std::vector<PixelRect>& itemBounds = a_memory.m_itemBounds;
    // A group is drawn whole once one of its rectangles touches the box; nothing is drawn
    // outside the buffer.
    const PixelRect buffer = {0, 0, int(a_record.m_base.m_width), int(a_record.m_base.m_height)};
    auto inBox = [&](const PixelRect& a_rect) {
        const PixelRect shown = intersectRect(a_rect, buffer);
        return area(shown) == 0 || within(shown, a_box);
    };
    auto held = [&](const PixelRect& a_rect) { return !overlaps(a_rect, a_box) || inBox(a_rect); };
    auto groupHeld = [&](const Covered& a_covered) {
        return !touches(a_covered, a_box) || std::all_of(a_covered.m_rects, a_covered.m_rects + a_covered.m_count, inBox);
    };
    // Tiles and texts are drawn only inside the box where they can be.
    const std::vector<CanvasItem>& items = a_record.m_board.m_tiles.m_items;
    for (uint32_t i : a_memory.m_boxItems)
        if (!drawnWithin(*items[i].m_sprite, items[i].m_mode) && !inBox(itemBounds[i]))
            return false;
    for (int i = 0; i < a_top.m_count; ++i)
        if (a_top.m_items[i].kind != TopItem::Text && !groupHeld(a_bounds.m_top[i]))
            return false;
    if (!held(a_bounds.m_selected) || !groupHeld(a_bounds.m_marks))
        return false;
    return std::all_of(a_memory.m_sparkleBounds.begin(), a_memory.m_sparkleBounds.end(), held);
}

// a_box of the frame drawn into a_scratch from the backdrop layer up, with everything whose
// drawing touches the box drawn whole and in the full drawing's order, so that every pixel
// of the box comes out as the full drawing makes it.
// a_memory holds the frame's item and sparkle bounds and the items the box overlaps.
// a_scratch may be the buffer itself where the box holds all that is drawn for it.
void drawBox(const FrameRecord& a_record, const PlayPictures& a_pictures, const FrameMemory& a_memory,
             const TopItems& a_top, const FrameBounds& a_bounds, bool a_topBelowSparkles, const PixelRect& a_box,
             Image& a_scratch)
{
    if (a_bounds.m_backdropReady)
        restoreFromLayer(a_scratch, a_memory.m_backdrop, a_box);
    else
    {
        restoreFromLayer(a_scratch, a_memory.m_gradient, a_box);
        const PixelRect grid = gridBounds(a_record);
        const PixelRect part = intersectRect(grid, a_box);
        if (area(part) > 0)
            drawImageGeneric<BlendMode::Alpha>(a_scratch, part.x, part.y, a_pictures.m_grid, 255,
                                               uint32_t(part.x - grid.x), uint32_t(part.y - grid.y), part.width,
                                               part.height);
    }
    const BoardLayer& board = a_record.m_board;
    const int offset = a_record.m_backdrop.m_offset;
    const std::vector<CanvasItem>& items = board.m_tiles.m_items;
    for (uint32_t i : a_memory.m_boxItems)
    {
        const CanvasItem& item = items[i];
        drawSpriteWithin(a_scratch, a_box, offset + item.m_x, item.m_y, *item.m_sprite, item.m_alpha, item.m_mode,
                         item.m_scaleX, item.m_scaleY);
    }
    if (overlaps(a_bounds.m_selected, a_box))
        drawSelectedTile(a_scratch, board.m_tiles, a_pictures.m_font, board.m_selectedItem);
    if (touches(a_bounds.m_marks, a_box))
        drawKeyboardMarks(a_scratch, a_record, a_pictures.m_font);
    auto sparklesInBox = [&] {
        const SparkleLayer& sparkles = a_record.m_sparkles;
        const std::vector<PixelRect>& bounds = a_memory.m_sparkleBounds;
        for (size_t k = 0; k < bounds.size(); ++k)
        {
            const SparkleDraw& s = k < sparkles.m_flights.size() ? sparkles.m_flights[k] : sparkles.m_sparkle;
            if (overlaps(bounds[k], a_box))
                drawSparkles(a_scratch, a_pictures.m_font, s.x, s.y, s.count, s.frame, s.radius);
        }
    };
    if (!a_topBelowSparkles)
        sparklesInBox();
    for (int i = 0; i < a_top.m_count; ++i)
    {
        const TopItem& item = a_top.m_items[i];
        if (!touches(a_bounds.m_top[i], a_box))
            continue;
        if (item.kind == TopItem::Text)
            drawTextClipped(a_scratch, a_pictures.m_font, item.rect.x, item.rect.y, item.text, a_box.x, a_box.y,
                            a_box.width, a_box.height);
        else
            drawTopItem(a_scratch, a_pictures, item);
    }
    if (a_topBelowSparkles)
        sparklesInBox();
}
}  // namespace

bool itemBounds(const CanvasItem& a_item, int a_offsetX, PixelRect& a_bounds)
{
    const Sprite& sprite = *a_item.m_sprite;
    const int x = a_offsetX + a_item.m_x;
    const int width = int(std::min<uint32_t>(sprite.m_width, 1u << 20));
    const int height = int(std::min<uint32_t>(sprite.m_height, 1u << 20));
    if (a_item.m_mode >= SpriteMode::Mask && a_item.m_mode < SpriteMode::ScaledAlphaConstantAlpha)
    {
        a_bounds = a_item.m_visible ? PixelRect{x, a_item.m_y, width, height} : PixelRect();
        return true;
    }
    if (a_item.m_mode != SpriteMode::ScaledAlphaConstantAlpha || !(a_item.m_scaleX >= 0.0f) ||
        !(a_item.m_scaleY >= 0.0f) || a_item.m_scaleX > 64.0f || a_item.m_scaleY > 64.0f)
        return false;
    // The scaled box about the sprite's centre, as drawSprite places it, a pixel wider on
    // every side for the truncations.
    const int scaledX = x + int(double(width) * 0.5 * (1.0 - double(a_item.m_scaleX)));
    const int scaledY = a_item.m_y + int(double(height) * 0.5 * (1.0 - double(a_item.m_scaleY)));
    const int scaledW = int(float(width) * a_item.m_scaleX);
    const int scaledH = int(float(height) * a_item.m_scaleY);
    a_bounds = a_item.m_visible && scaledW > 0 && scaledH > 0
                   ? PixelRect{scaledX - 1, scaledY - 1, scaledW + 2, scaledH + 2}
                   : PixelRect();
    return true;
}

// Where no sparkle touches the top layer, the screen but the sparkles comes from its ready
// layer (made, like the backdrop's, once the same values come twice), and after a frame
// drawn over the same layer only what that frame's sparkles covered is put back.
void drawPlayFrame(const FrameRecord& a_record, const PlayPictures& a_pictures, FrameMemory& a_memory,
                   Image& a_buffer)
{
    a_memory.m_boxesOnly = false;
    TopItems top;
    listTopItems(a_record.m_top, a_record.m_base, top);
    FrameBounds bounds;
    findFrameBounds(a_record, a_pictures, top, bounds);
    const bool topBelowSparkles =
        sparklesClearOfTop(a_record.m_sparkles, bounds.m_top, top.m_count, a_pictures.m_font);
    // Each pair of records is compared once: the ready top layer's with this one, and the
    // last frame's bases with this one's.
    const FrameRecord& last = a_memory.m_last;
    const bool topReady = topBelowSparkles && sameTop(a_memory.m_topFor, a_record);
    const bool baseAsLast = sameBase(last, a_record);
    if (!topReady && changedBoxes(last, a_record, baseAsLast, a_pictures, a_memory.m_boxes, a_memory.m_itemBounds,
                                  a_memory.m_itemBoundsOfLast))
    {
        Image& scratch = a_memory.m_scratch;
        if (scratch.m_width != a_buffer.m_width || scratch.m_height != a_buffer.m_height)
        {
            scratch.m_width = a_buffer.m_width;
            scratch.m_height = a_buffer.m_height;
            scratch.m_pixels.resize(a_buffer.m_pixels.size());
        }
        // Without the backdrop's ready layer the boxes start from the gradient's; the
        // backdrop's is made once its values come twice, as a whole frame makes it.
        findSparkleBounds(a_record.m_sparkles, a_pictures.m_font, a_memory.m_sparkleBounds);
        findTouchedItems(a_memory.m_itemBounds, a_memory.m_boxes, a_memory.m_touchedItems);
        bounds.m_backdropReady = sameBackdrop(a_memory.m_backdropFor, a_record);
        if (!bounds.m_backdropReady)
        {
            const Image& gradient = readyGradient(a_memory, a_buffer);
            if (sameBackdropGiven(last, a_record, baseAsLast))
            {
                a_memory.m_backdrop = gradient;
                drawImageWithAlpha(a_memory.m_backdrop, gridBounds(a_record).x, gridBounds(a_record).y,
                                   a_pictures.m_grid);
                a_memory.m_backdropFor = a_record;
                bounds.m_backdropReady = true;
            }
        }
        for (const PixelRect& box : a_memory.m_boxes)
        {
            a_memory.m_boxItems.clear();
            for (uint32_t i : a_memory.m_touchedItems)
                if (overlaps(a_memory.m_itemBounds[i], box))
                    a_memory.m_boxItems.push_back(i);
            const bool held = boxHoldsItsDrawing(a_record, top, bounds, box, a_memory);
            drawBox(a_record, a_pictures, a_memory, top, bounds, topBelowSparkles, box, held ? a_buffer : scratch);
            if (!held)
                restoreFromLayer(a_buffer, scratch, box);
        }
        a_memory.m_boxesOnly = true;
        return;
    }
    if (topReady)
    {
        if (sameTopGiven(last, a_record, baseAsLast) &&
            sparklesClearOfTop(last.m_sparkles, bounds.m_top, top.m_count, a_pictures.m_font))
        {
            // The buffer holds the ready layer under the last frame's sparkles: only what
            // they covered is put back.
            for (const SparkleDraw& flight : last.m_sparkles.m_flights)
                restoreFromLayer(a_buffer, a_memory.m_top, sparkleBounds(flight, a_pictures.m_font));
            if (last.m_sparkles.m_sparkleShown)
                restoreFromLayer(a_buffer, a_memory.m_top, sparkleBounds(last.m_sparkles.m_sparkle, a_pictures.m_font));
        }
        else
            a_buffer.m_pixels = a_memory.m_top.m_pixels;
        drawSparkleLayer(a_record.m_sparkles, a_pictures, a_buffer);
        return;
    }
    drawBackdrop(a_record, a_pictures, a_memory, baseAsLast, a_buffer);
    drawBoard(a_record, a_pictures, a_buffer);
    if (!topBelowSparkles)
        drawSparkleLayer(a_record.m_sparkles, a_pictures, a_buffer);
    for (int i = 0; i < top.m_count; ++i)
        drawTopItem(a_buffer, a_pictures, top.m_items[i]);
    if (!topBelowSparkles)
        return;
    if (sameTopGiven(last, a_record, baseAsLast))
    {
        a_memory.m_top = a_buffer;
        a_memory.m_topFor = a_record;
    }
    drawSparkleLayer(a_record.m_sparkles, a_pictures, a_buffer);
}

const Image& readyGradient(FrameMemory& a_memory, const Image& a_buffer)
{
    Image& gradient = a_memory.m_gradient;
    if (gradient.m_width != a_buffer.m_width || gradient.m_height != a_buffer.m_height)
    {
        gradient = a_buffer;
        drawTestGradient(gradient);
        // Its rows repeat a few: each is named by the first row equal to it.
        std::vector<uint32_t>& rows = a_memory.m_gradientRows;
        std::vector<uint32_t> distinct;
        rows.resize(gradient.m_height);
        const uint32_t* pixels = gradient.m_pixels.data();
        const size_t width = gradient.m_width;
        for (uint32_t y = 0; y < gradient.m_height; ++y)
        {
            const uint32_t* row = pixels + y * width;
            auto same = std::find_if(distinct.begin(), distinct.end(), [&](uint32_t a_other) {
                return std::equal(row, row + width, pixels + a_other * width);
            });
            if (same == distinct.end())
                same = distinct.insert(distinct.end(), y);
            rows[y] = *same;
        }
    }
    return gradient;
}

PixelRect intersectRect(const PixelRect& a_first, const PixelRect& a_second)
{
    const int x1 = std::max(a_first.x, a_second.x), y1 = std::max(a_first.y, a_second.y);
    const int x2 = int(std::min(int64_t(a_first.x) + a_first.width, int64_t(a_second.x) + a_second.width));
    const int y2 = int(std::min(int64_t(a_first.y) + a_first.height, int64_t(a_second.y) + a_second.height));
    return x2 > x1 && y2 > y1 ? PixelRect{x1, y1, x2 - x1, y2 - y1} : PixelRect();
}

PixelRect textBounds(int a_x, int a_y, const char* a_text, const SpriteSheet& a_font)
{
    PixelRect bounds;
    int x = a_x;
    for (const char* c = a_text; *c != '\0'; ++c, x += c_glyphAdvance)
    {
        const Sprite* glyph = sheetSprite(a_font, letterIndex(*c));
        if (glyph && !isspace(static_cast<unsigned char>(*c)))
            bounds = unionRect(bounds, {x, a_y, int(std::min<uint32_t>(glyph->m_width, 1u << 20)),
                                        int(std::min<uint32_t>(glyph->m_height, 1u << 20))});
    }
    return bounds;
}

PixelRect sparkleBounds(const SparkleDraw& a_sparkle, const SpriteSheet& a_sheet)
{
    // Each sparkle lies within radius / 10 of (x + 5, y - 8), truncated toward zero.
    const float reach = std::fabs(a_sparkle.radius) * 0.1f;
    if (!(reach < 1.0e6f))
        return {-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
    int width = 0;
    int height = 0;
    for (int k = 0; k < c_numSparkleSprites; ++k)
    {
        if (const Sprite* sparkle = sheetSprite(a_sheet, c_firstSparkleSprite + k))
        {
            width = std::max(width, int(std::min<uint32_t>(sparkle->m_width, 1u << 20)));
            height = std::max(height, int(std::min<uint32_t>(sparkle->m_height, 1u << 20)));
        }
    }
    const int margin = int(reach) + 2;
    return {a_sparkle.x + 5 - margin, a_sparkle.y - 8 - margin, width + 2 * margin, height + 2 * margin};
}
