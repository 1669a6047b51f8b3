// Previews of the generated assets, drawn with the game's own blits and sprite modes so
// that they show what the player will see: a contact sheet (every sprite enlarged on the
// play screen's gradient, then the four pictures) and mock frames of the title sequence
// and the game screen. They are for looking at, not for the repository.
#include "assetgen.h"

#include <cstdio>
#include <cstring>

namespace
{

void sizeImage(Image& a_image, int a_width, int a_height, uint32_t a_fill)
{
    a_image.m_width = uint32_t(a_width);
    a_image.m_height = uint32_t(a_height);
    a_image.m_pixels.assign(size_t(a_width) * a_height, a_fill);
}

// The same glyph mapping and advance as the game's text.
int glyphSprite(char a_ch)
{
    const char* at = strchr(c_glyphOrder, a_ch);
    return a_ch && at ? 13 + int(at - c_glyphOrder) : 0;
}

void drawText(Image& a_dst, const SpriteSheet& a_sheet, int a_x, int a_y, const char* a_text)
{
    for (const char* c = a_text; *c; ++c, a_x += 14)
        if (*c != ' ')
            drawSprite(a_dst, a_x, a_y, a_sheet.m_sprites[glyphSprite(*c)], 255, 1, 1, 1);
}

// Corners through the mask, edges and centre stretched by copying, as the game does.
void drawNineSlice(Image& a_dst, const SpriteSheet& a_sheet, int a_x, int a_y, int a_w, int a_h)
{
    const std::vector<Sprite>& s = a_sheet.m_sprites;
    int widths[3] = {int(s[0].m_width), a_w - int(s[0].m_width) - int(s[2].m_width), int(s[2].m_width)};
    int heights[3] = {int(s[0].m_height), a_h - int(s[0].m_height) - int(s[6].m_height), int(s[6].m_height)};
    int y = a_y;
    for (int j = 0; j < 3; ++j)
    {
        int x = a_x;
        for (int i = 0; i < 3; ++i)
        {
            if (i == 1 || j == 1)
                drawScaledSprite(a_dst, x, y, widths[i], heights[j], s[3 * j + i]);
            else
                drawSprite(a_dst, x, y, s[3 * j + i], 255, 1, 1, 1);
            x += widths[i];
        }
        y += heights[j];
    }
}

void drawButton(Image& a_dst, const Assets& a_assets, int a_x, int a_y, const char* a_label)
{
    drawNineSlice(a_dst, a_assets.m_button, a_x, a_y, 128, 50);
    drawText(a_dst, a_assets.m_sprites, a_x + (128 - 14 * int(strlen(a_label))) / 2, a_y + 50 / 2 - 11, a_label);
}

void enlarge(Image& a_dst, int a_x, int a_y, const Image& a_src, int a_factor)
{
    drawUpScaleImage<0>(a_dst, a_x, a_y, int(a_src.m_width) * a_factor, int(a_src.m_height) * a_factor, a_src, 255, 0,
                        0, int(a_src.m_width), int(a_src.m_height));
}

// A strip of the play screen's backdrop, as wide as the window.
void gradientStrip(Image& a_strip, int a_height)
{
    Image screen;
    sizeImage(screen, 480, 650, 0);
    drawTestGradient(screen);
    sizeImage(a_strip, 480, a_height, 0);
    drawImageGeneric<0>(a_strip, 0, 0, screen, 255, 0, 200, 480, a_height);
}

void drawTitleFrame(Image& a_screen, const Assets& a_assets, int a_frame)
{
    drawImage(a_screen, 0, 0, a_assets.m_background);
    if (a_frame < 7)
        drawImageWithMaskWithConstantAlpha(a_screen, 0, 0, a_assets.m_title, uint8_t(36 * a_frame));
    else
    {
        drawImageWithMaskWithConstantAlpha(a_screen, 0, 0, a_assets.m_title, 255);
        drawImageWithMaskWithConstantAlpha(a_screen, 0, 0, a_assets.m_splash,
                                           uint8_t(a_frame < 14 ? 36 * (a_frame - 7) : 255));
    }
}

void drawGameFrame(Image& a_screen, const Assets& a_assets)
{
    drawTestGradient(a_screen);
    drawImageWithAlpha(a_screen, 52, 100, a_assets.m_grid);
    // A board in the game's order of drawing: tiles blended, one tile lifted by a drag and
    // drawn again through the mask with the selection mark, one tile shrinking in flight.
    uint32_t seed = 7;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
        {
            seed = seed * 1103515245u + 12345u;
            int type = int((seed >> 16) % c_tileTypes);
            int x = 57 + 35 * col, y = 105 + 35 * row;
            if (row == 4 && col == 6)
                drawSprite(a_screen, x, y, a_assets.m_sprites.m_sprites[type], 160, 4, 0.6f, 0.6f);
            else
                drawSprite(a_screen, x, y, a_assets.m_sprites.m_sprites[type], 255, 2, 1, 1);
        }
    const Sprite& lifted = a_assets.m_sprites.m_sprites[3];
    drawSprite(a_screen, 57 + 35 * 2 + 24, 105 + 35 * 6, lifted, 255, 1, 1, 1);
    drawSprite(a_screen, 57 + 35 * 2 + 24, 105 + 35 * 6, a_assets.m_sprites.m_sprites[12], 255, 1, 1, 1);
    for (int i = 0; i < 3; ++i)
        drawSprite(a_screen, 57 + 35 * 4 + 5 + 2 * i, 105 + 35 * 5 - 8, a_assets.m_sprites.m_sprites[78 + i],
                   uint8_t(255 - 60 * i), 3, 1, 1);
    drawText(a_screen, a_assets.m_sprites, 40, 5, "Highest 0000   Score 0000");
    drawText(a_screen, a_assets.m_sprites, 140, 160, "NO MORE MOVES");
    drawNineSlice(a_screen, a_assets.m_dialog, 140, 530, 200, 110);
    drawButton(a_screen, a_assets, 176, 585, "New");
}

}  // namespace

bool writeContactSheet(const Assets& a_assets, const std::string& a_path)
{
    const int zoom = 3;
    Image sheet;
    const int picturesTop = (350 + 190) * zoom + 8;
    sizeImage(sheet, 1920, picturesTop + 650, pixelVal(255, 30, 30, 36));
    const std::vector<Sprite>& sprites = a_assets.m_sprites.m_sprites;

    // Tiles; the selection mark alone and over tiles; the sparkle phases, opaque and half
    // faded; tiles squashed and shrunk as the animations scale them.
    Image strip;
    gradientStrip(strip, 80);
    for (int i = 0; i < c_tileTypes; ++i)
        drawSprite(strip, 4 + 35 * i, 4, sprites[i], 255, 2, 1, 1);
    drawSprite(strip, 4, 42, sprites[12], 255, 1, 1, 1);
    for (int i = 0; i < 3; ++i)
    {
        drawSprite(strip, 40 + 35 * i, 42, sprites[i * 4], 255, 1, 1, 1);
        drawSprite(strip, 40 + 35 * i, 42, sprites[12], 255, 1, 1, 1);
        drawSprite(strip, 150 + 28 * i, 46, sprites[78 + i], 255, 3, 1, 1);
        drawSprite(strip, 240 + 28 * i, 46, sprites[78 + i], 128, 3, 1, 1);
    }
    for (int i = 0; i < 3; ++i)
        drawSprite(strip, 340 + 45 * i, 42, sprites[i * 5], 255, 4, 1.3f - 0.3f * i, 0.7f + 0.1f * i);
    enlarge(sheet, 0, 0, strip, zoom);

    // The same tiles over the board frame.
    gradientStrip(strip, 74);
    drawImageWithAlpha(strip, -1, -1, a_assets.m_grid);
    for (int i = 0; i < 10; ++i)
    {
        drawSprite(strip, 4 + 35 * i, 4, sprites[i], 255, 2, 1, 1);
        drawSprite(strip, 4 + 35 * i, 39, sprites[(i + 10) % c_tileTypes], 255, 2, 1, 1);
    }
    enlarge(sheet, 0, 80 * zoom, strip, zoom);

    // The font, on the gradient, on a button and on the dialog.
    gradientStrip(strip, 76);
    drawText(strip, a_assets.m_sprites, 4, 2, "0123456789@$% NO MORE MOVES");
    drawText(strip, a_assets.m_sprites, 4, 26, "abcdefghijklmnopqrstuvwxyz");
    drawText(strip, a_assets.m_sprites, 4, 50, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    enlarge(sheet, 0, 154 * zoom, strip, zoom);

    gradientStrip(strip, 120);
    drawNineSlice(strip, a_assets.m_dialog, 4, 4, 200, 110);
    drawButton(strip, a_assets, 40, 59, "New");
    drawButton(strip, a_assets, 220, 10, "Play");
    drawText(strip, a_assets.m_sprites, 220, 80, "Highest 0120");
    enlarge(sheet, 0, 230 * zoom, strip, zoom);

    // The packed sheets themselves, on a checkerboard that shows their transparency.
    Image board;
    sizeImage(board, 520, 190, 0);
    for (uint32_t y = 0; y < board.m_height; ++y)
        for (uint32_t x = 0; x < board.m_width; ++x)
            board.m_pixels[y * board.m_width + x] = ((x / 6 + y / 6) % 2) ? pixelVal(255, 96, 96, 104) : pixelVal(255, 150, 150, 160);
    drawImageWithAlpha(board, 0, 0, a_assets.m_sprites.m_image);
    drawImageWithAlpha(board, 0, 80, a_assets.m_button.m_image);
    drawImageWithAlpha(board, 40, 80, a_assets.m_dialog.m_image);
    enlarge(sheet, 0, 350 * zoom, board, zoom);

    // The four pictures: backdrop, title over it, title and splash, the board frame on the
    // gradient.
    Image screen;
    sizeImage(screen, 480, 650, 0);
    drawImage(screen, 0, 0, a_assets.m_background);
    drawImage(sheet, 0, picturesTop, screen);
    drawTitleFrame(screen, a_assets, 0);
    drawImageWithMaskWithConstantAlpha(screen, 0, 0, a_assets.m_title, 255);
    drawImage(sheet, 480, picturesTop, screen);
    drawTitleFrame(screen, a_assets, 30);
    drawImage(sheet, 960, picturesTop, screen);
    drawTestGradient(screen);
    drawImageWithAlpha(screen, 52, 100, a_assets.m_grid);
    drawImage(sheet, 1440, picturesTop, screen);

    return writePng(sheet, a_path);
}

bool writeMockScreens(const Assets& a_assets, const std::string& a_path)
{
    Image frames;
    sizeImage(frames, 4 * 480 + 3 * 8, 650, pixelVal(255, 30, 30, 36));
    Image screen;
    sizeImage(screen, 480, 650, 0);
    drawTitleFrame(screen, a_assets, 3);
    drawImage(frames, 0, 0, screen);
    drawTitleFrame(screen, a_assets, 30);
    drawImage(frames, 488, 0, screen);
    // The fade to the gradient, then the Play button.
    drawTestGradient(screen);
    drawImageWithMaskWithConstantAlpha(screen, 0, 0, a_assets.m_background, 36 * 4);
    drawImageWithMaskWithConstantAlpha(screen, 0, 0, a_assets.m_title, 36 * 4);
    drawImageWithMaskWithConstantAlpha(screen, 0, 0, a_assets.m_splash, 36 * 4);
    drawImage(frames, 976, 0, screen);
    drawTestGradient(screen);
    drawButton(screen, a_assets, 176, 245, "Play");
    drawImageGeneric<0>(frames, 976, 330, screen, 255, 0, 200, 480, 320);
    drawGameFrame(screen, a_assets);
    drawImage(frames, 1464, 0, screen);
    return writePng(frames, a_path);
}
