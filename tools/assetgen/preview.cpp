// Previews of the generated assets, drawn with the game's own blits and sprite modes so
// that they show what the player will see: a contact sheet (every sprite enlarged on the
// play screen's gradient, then the four pictures) and mock frames of the title sequence
// and the game screen. They are for looking at, not for the repository.
#include "assetgen.h"

#include <cstdio>

#include "layout.h"
#include "widgets.h"

namespace
{

void sizeImage(Image& a_image, int a_width, int a_height, uint32_t a_fill)
{
    a_image.m_width = uint32_t(a_width);
    a_image.m_height = uint32_t(a_height);
    a_image.m_pixels.assign(size_t(a_width) * a_height, a_fill);
}

void drawButton(Image& a_dst, const Assets& a_assets, int a_x, int a_y, const char* a_label)
{
    drawButton(a_dst, a_assets.m_button, a_assets.m_sprites, a_x, a_y, c_buttonWidth, c_buttonHeight, a_label);
}

void drawDialog(Image& a_dst, const Assets& a_assets, int a_x, int a_y)
{
    drawNineSlice(a_dst, a_x, a_y, c_dialogWidth, c_dialogHeight, a_assets.m_dialog);
}

// The top-left corner of the tile of a board cell.
int cellX(int a_column)
{
    return c_boardX + c_cellSize * a_column;
}
int cellY(int a_row)
{
    return c_boardY + c_cellSize * a_row;
}

void enlarge(Image& a_dst, int a_x, int a_y, const Image& a_src, int a_factor)
{
    drawUpScaleImage<BlendMode::Copy>(a_dst, a_x, a_y, int(a_src.m_width) * a_factor, int(a_src.m_height) * a_factor, a_src, 255, 0,
                        0, int(a_src.m_width), int(a_src.m_height));
}

// A strip of the play screen's backdrop, as wide as the window.
void gradientStrip(Image& a_strip, int a_height)
{
    Image screen;
    sizeImage(screen, c_windowWidth, c_windowHeight, 0);
    drawTestGradient(screen);
    sizeImage(a_strip, c_windowWidth, a_height, 0);
    drawImageGeneric<BlendMode::Copy>(a_strip, 0, 0, screen, 255, 0, 200, c_windowWidth, a_height);
}

void drawTitleFrame(Image& a_screen, const Assets& a_assets, int a_frame)
{
    drawImage(a_screen, 0, 0, a_assets.m_background);
    if (a_frame < c_splashFrame)
        drawImageWithMaskWithConstantAlpha(a_screen, 0, 0, a_assets.m_title, uint8_t(c_titleFadeStep * a_frame));
    else
    {
        drawImageWithMaskWithConstantAlpha(a_screen, 0, 0, a_assets.m_title, 255);
        drawImageWithMaskWithConstantAlpha(
            a_screen, 0, 0, a_assets.m_splash,
            uint8_t(a_frame < c_titleHoldFrame ? c_titleFadeStep * (a_frame - c_splashFrame) : 255));
    }
}

void drawGameFrame(Image& a_screen, const Assets& a_assets)
{
    drawTestGradient(a_screen);
    drawImageWithAlpha(a_screen, c_boardX - c_gridFrameMargin, c_boardY - c_gridFrameMargin, a_assets.m_grid);
    // A board in the game's order of drawing: tiles blended, one tile lifted by a drag and
    // drawn again through the mask with the selection mark, one tile shrinking in flight.
    uint32_t seed = 7;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
        {
            seed = seed * 1103515245u + 12345u;
            int type = int((seed >> 16) % c_numTileTypes);
            if (row == 4 && col == 6)
                drawSprite(a_screen, cellX(col), cellY(row), a_assets.m_sprites.m_sprites[type], 160,
                           SpriteMode::ScaledAlphaConstantAlpha, 0.6f, 0.6f);
            else
                drawSprite(a_screen, cellX(col), cellY(row), a_assets.m_sprites.m_sprites[type], 255, SpriteMode::Alpha,
                           1, 1);
        }
    const Sprite& lifted = a_assets.m_sprites.m_sprites[3];
    const Sprite& mark = a_assets.m_sprites.m_sprites[c_selectionMarkSprite];
    drawSprite(a_screen, cellX(2) + 24, cellY(6), lifted, 255, SpriteMode::MaskConstantAlpha, 1, 1);
    drawSprite(a_screen, cellX(2) + 24, cellY(6), mark, 255, SpriteMode::MaskConstantAlpha, 1, 1);
    for (int i = 0; i < c_numSparkleSprites; ++i)
        drawSprite(a_screen, cellX(4) + 5 + 2 * i, cellY(5) - 8, a_assets.m_sprites.m_sprites[c_firstSparkleSprite + i],
                   uint8_t(255 - 60 * i), SpriteMode::AlphaConstantAlpha, 1, 1);
    drawText(a_screen, a_assets.m_sprites, c_scoreLineX, c_scoreLineY, "Highest 0000   Score 0000");
    drawText(a_screen, a_assets.m_sprites, c_noMoreMovesX, c_noMoreMovesY, "NO MORE MOVES");
    const Rect dialog = dialogRect(c_windowWidth, c_windowHeight);
    drawDialog(a_screen, a_assets, dialog.x, dialog.y);
    const Rect button = newButtonRect(c_windowWidth, c_windowHeight);
    drawButton(a_screen, a_assets, button.x, button.y, "New");
}

}  // namespace

bool writeContactSheet(const Assets& a_assets, const std::string& a_path)
{
    const int zoom = 3;
    Image sheet;
    const int picturesTop = (350 + 190) * zoom + 8;
    sizeImage(sheet, 4 * c_windowWidth, picturesTop + c_windowHeight, pixelVal(255, 30, 30, 36));
    const std::vector<Sprite>& sprites = a_assets.m_sprites.m_sprites;
    const Sprite& mark = sprites[c_selectionMarkSprite];
    const int cell = c_cellSize;

    // Tiles; the selection mark alone and over tiles; the sparkle phases, opaque and half
    // faded; tiles squashed and shrunk as the animations scale them.
    Image strip;
    gradientStrip(strip, 80);
    for (int i = 0; i < c_numTileTypes; ++i)
        drawSprite(strip, 4 + cell * i, 4, sprites[i], 255, SpriteMode::Alpha, 1, 1);
    drawSprite(strip, 4, 42, mark, 255, SpriteMode::MaskConstantAlpha, 1, 1);
    for (int i = 0; i < c_numSparkleSprites; ++i)
    {
        const Sprite& sparkle = sprites[c_firstSparkleSprite + i];
        drawSprite(strip, 40 + cell * i, 42, sprites[i * 4], 255, SpriteMode::MaskConstantAlpha, 1, 1);
        drawSprite(strip, 40 + cell * i, 42, mark, 255, SpriteMode::MaskConstantAlpha, 1, 1);
        drawSprite(strip, 150 + 28 * i, 46, sparkle, 255, SpriteMode::AlphaConstantAlpha, 1, 1);
        drawSprite(strip, 240 + 28 * i, 46, sparkle, 128, SpriteMode::AlphaConstantAlpha, 1, 1);
    }
    for (int i = 0; i < 3; ++i)
        drawSprite(strip, 340 + 45 * i, 42, sprites[i * 5], 255, SpriteMode::ScaledAlphaConstantAlpha, 1.3f - 0.3f * i,
                   0.7f + 0.1f * i);
    enlarge(sheet, 0, 0, strip, zoom);

    // The same tiles over the board frame.
    gradientStrip(strip, 74);
    drawImageWithAlpha(strip, -1, -1, a_assets.m_grid);
    for (int i = 0; i < 10; ++i)
    {
        drawSprite(strip, 4 + cell * i, 4, sprites[i], 255, SpriteMode::Alpha, 1, 1);
        drawSprite(strip, 4 + cell * i, 4 + cell, sprites[(i + 10) % c_numTileTypes], 255, SpriteMode::Alpha, 1, 1);
    }
    enlarge(sheet, 0, 80 * zoom, strip, zoom);

    // The font, on the gradient, on a button and on the dialog.
    gradientStrip(strip, 76);
    drawText(strip, a_assets.m_sprites, 4, 2, "0123456789@$% NO MORE MOVES");
    drawText(strip, a_assets.m_sprites, 4, 26, "abcdefghijklmnopqrstuvwxyz");
    drawText(strip, a_assets.m_sprites, 4, 50, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    enlarge(sheet, 0, 154 * zoom, strip, zoom);

    gradientStrip(strip, 120);
    drawDialog(strip, a_assets, 4, 4);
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
    sizeImage(screen, c_windowWidth, c_windowHeight, 0);
    drawImage(screen, 0, 0, a_assets.m_background);
    drawImage(sheet, 0, picturesTop, screen);
    drawTitleFrame(screen, a_assets, 0);
    drawImageWithMaskWithConstantAlpha(screen, 0, 0, a_assets.m_title, 255);
    drawImage(sheet, c_windowWidth, picturesTop, screen);
    drawTitleFrame(screen, a_assets, 30);
    drawImage(sheet, 2 * c_windowWidth, picturesTop, screen);
    drawTestGradient(screen);
    drawImageWithAlpha(screen, c_boardX - c_gridFrameMargin, c_boardY - c_gridFrameMargin, a_assets.m_grid);
    drawImage(sheet, 3 * c_windowWidth, picturesTop, screen);

    return writePng(sheet, a_path);
}

bool writeMockScreens(const Assets& a_assets, const std::string& a_path)
{
    // Four screens side by side, 8 pixels apart.
    const int pitch = c_windowWidth + 8;
    Image frames;
    sizeImage(frames, 4 * pitch - 8, c_windowHeight, pixelVal(255, 30, 30, 36));
    Image screen;
    sizeImage(screen, c_windowWidth, c_windowHeight, 0);
    drawTitleFrame(screen, a_assets, 3);
    drawImage(frames, 0, 0, screen);
    drawTitleFrame(screen, a_assets, 30);
    drawImage(frames, pitch, 0, screen);
    // The fade to the gradient, then the Play button.
    const uint8_t fade = uint8_t(c_titleFadeStep * 4);
    drawTestGradient(screen);
    drawImageWithMaskWithConstantAlpha(screen, 0, 0, a_assets.m_background, fade);
    drawImageWithMaskWithConstantAlpha(screen, 0, 0, a_assets.m_title, fade);
    drawImageWithMaskWithConstantAlpha(screen, 0, 0, a_assets.m_splash, fade);
    drawImage(frames, 2 * pitch, 0, screen);
    drawTestGradient(screen);
    const Rect play = playButtonRect(c_windowWidth, c_windowHeight);
    drawButton(screen, a_assets, play.x, play.y, "Play");
    drawImageGeneric<BlendMode::Copy>(frames, 2 * pitch, 330, screen, 255, 0, 200, c_windowWidth, 320);
    drawGameFrame(screen, a_assets);
    drawImage(frames, 3 * pitch, 0, screen);
    return writePng(frames, a_path);
}
