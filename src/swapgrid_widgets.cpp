// The window's small drawing operations: bitmap text, nine-slice buttons and dialog
// frames, sparkles and the window size. Sprites outside the loaded sheets are skipped.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "swapgrid.h"

namespace
{
// Every character takes this width, spaces included, so drawButton can measure a label by its
// length alone.
const int c_letterAdvance = 14;
// The sheet's glyphs run without gaps: digits 13 to 22, three symbols 23 to 25, lower case 26 to
// 51, upper case 52 to 77, then the sparkles from 78.
const int c_firstGlyph = 13;
const int c_firstSparkle = 78;
}  // namespace

// For example '7' gives 20, 'c' gives 28 and 'Z' gives 77. Any other character gives 0, which is
// itself a sprite index and not a request to skip.
int letterIndex(char ch)
{
    if (ch >= '0' && ch <= '9')
        return c_firstGlyph + (ch - '0');
    if (ch == '@')
        return 23;
    if (ch == '$')
        return 24;
    if (ch == '%')
        return 25;
    if (ch >= 'a' && ch <= 'z')
        return 26 + (ch - 'a');
    if (ch >= 'A' && ch <= 'Z')
        return 52 + (ch - 'A');
    return 0;
}

int MyWindow::letterIndex(char ch)
{
    // The leading :: selects the free function; without it the member would call itself forever.
    return ::letterIndex(ch);
}

void MyWindow::drawText(int x, int y, const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        // The cast matters because isspace is undefined for negative values, which a plain char
        // can hold.
        if (!isspace(static_cast<unsigned char>(*c)))
        {
            if (const Sprite* glyph = sheetSprite(m_spriteSheet, letterIndex(*c)))
                drawSprite(m_backBuffer, x, y, *glyph, 255, 1, 1.0f, 1.0f);
        }
        x += c_letterAdvance;
    }
}

void MyWindow::drawButton(int x, int y, int w, int h, const char* label)
{
    const int labelWidth = c_letterAdvance * int(strlen(label));
    drawNineSlice(x, y, w, h, m_buttonSheet);
    // "Play" is 56 pixels wide, so in a button 100 wide it starts 22 pixels in. A label wider than
    // the button sticks out on both sides.
    drawText(x + (w - labelWidth) / 2, y + h / 2 - 11, label);
}

void MyWindow::drawDialog(int x, int y, int w, int h)
{
    drawNineSlice(x, y, w, h, m_dialogSheet);
}

// Pieces are stored row by row. Column widths are read from the top row and row heights from the
// left column, so the other pieces are expected to match them.
void MyWindow::drawNineSlice(int x, int y, int w, int h, const SpriteSheet& sheet)
{
    if (sheet.m_sprites.size() != 9)
    {
        printf("not a 9-slice button\n");
        return;
    }
    const std::vector<Sprite>& pieces = sheet.m_sprites;
    const int c0 = int(pieces[0].m_width), c1 = int(pieces[1].m_width), c2 = int(pieces[2].m_width);
    const int r0 = int(pieces[0].m_height), r1 = int(pieces[3].m_height), r2 = int(pieces[6].m_height);
    // Guarantees that the stretched middle is at least as wide as its own piece, so it is never
    // negative.
    if (w < c0 + c1 + c2)
    {
        printf("width not wide enough\n");
        return;
    }
    if (h < r0 + r1 + r2)
    {
        printf("height not high enough\n");
        return;
    }
    // Corners keep their size; edges and the centre stretch to fill the rest.
    const int columnWidths[3] = {c0, w - c0 - c2, c2};
    // For example h = 60 with end rows of 12 leaves 36 for the middle.
    const int rowHeights[3] = {r0, h - r0 - r2, r2};
    int rowY = y;
    for (int j = 0; j < 3; ++j)
    {
        int columnX = x;
        for (int i = 0; i < 3; ++i)
        {
            const Sprite& piece = pieces[3 * j + i];
            if (i == 1 || j == 1)
                drawScaledSprite(m_backBuffer, columnX, rowY, columnWidths[i], rowHeights[j], piece);
            else
                drawSprite(m_backBuffer, columnX, rowY, piece, 255, 1, 1.0f, 1.0f);
            columnX += columnWidths[i];
        }
        rowY += rowHeights[j];
    }
}

// Places count sparkles on neighbouring points of a ring of 7 * count points and turns them one
// point per frame. With count 3 the ring has 21 points. count must not be 0, as it is part of a
// divisor.
void MyWindow::drawSparkles(int x, int y, int count, int frame, float radius)
{
    const float step = float(6.28 / (7 * count));
    for (int i = 0; i < count; ++i)
    {
        const int k = (frame + i) % (7 * count);
        const float angle = step * float(k);
        // Only a tenth of the radius is used: 15 gives 1.5 pixels around a centre offset from the
        // given point.
        const int px = int(x + 5 + radius * 0.1 * std::cos(angle));
        const int py = int(y - 8 + radius * 0.1 * std::sin(angle));
        // The alpha wraps once the fade has run out; that is the sparkle's flicker.
        const uint8_t alpha = uint8_t(255 - 25 * frame);
        // Neighbouring sparkles show different sprites of the three, and each one changes every
        // frame.
        if (const Sprite* sparkle = sheetSprite(m_spriteSheet, c_firstSparkle + (frame + i) % 3))
            drawSprite(m_backBuffer, px, py, *sparkle, alpha, 3, 1.0f, 1.0f);
    }
}

int MyWindow::width()
{
    // Converted to a signed int so that layout arithmetic can go below zero without wrapping.
    return int(m_backBuffer.m_width);
}

int MyWindow::height()
{
    return int(m_backBuffer.m_height);
}
