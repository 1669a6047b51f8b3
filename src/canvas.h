// Raster graphics: images of 32-bit pixel words (red in the low byte, alpha in the high
// byte), the compile-time blend modes, clipped and nearest-neighbour scaled blits, sprites
// and sprite sheets loaded from PNG files, and a canvas of placed sprites with hit tests.
// Per-pixel work is integer only; the blend mode is a template argument, never a branch.
#pragma once

#include <cstdint>
#include <vector>

struct Image
{
    std::vector<uint32_t> m_pixels;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

// Packs a pixel word: alpha << 24 | blue << 16 | green << 8 | red.
uint32_t pixelVal(uint8_t a_alpha, uint8_t a_red, uint8_t a_green, uint8_t a_blue);

// Blend modes: 0 copy, 1 mask, 3 mask with constant alpha, 4 alpha, 5 alpha with constant alpha.
template <int mode>
void blendPixels(uint32_t* a_dst, const uint32_t* a_src, int a_threshold, uint8_t a_alpha);
template <int mode>
void drawLine(uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count, int a_threshold, uint8_t a_alpha);
template <int mode>
void drawImageGeneric(Image& a_dst, int a_x, int a_y, const Image& a_src, uint8_t a_alpha,
                      uint32_t a_srcX, uint32_t a_srcY, int a_srcWidth, int a_srcHeight);

void drawImage(Image& a_dst, int a_x, int a_y, const Image& a_src);
void drawImageWithMask(Image& a_dst, int a_x, int a_y, const Image& a_src);
void drawImageWithAlpha(Image& a_dst, int a_x, int a_y, const Image& a_src);
void drawImageWithMaskWithConstantAlpha(Image& a_dst, int a_x, int a_y, const Image& a_src, uint8_t a_alpha);
void drawTestGradient(Image& a_dst);

struct Sprite
{
    const Image* m_image = nullptr;
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

struct SpriteSheet
{
    Image m_image;
    std::vector<Sprite> m_sprites;
};

// Nearest-neighbour blit of the source rectangle (sx, sy, sw, sh) onto (x, y, w, h); modes 0 and 5.
template <int mode>
void drawUpScaleImage(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const Image& a_src, uint8_t a_alpha,
                      int a_sx, int a_sy, int a_sw, int a_sh);
void drawScaledSprite(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const Sprite& a_sprite);
// Sprite modes: 0 mask, 1 mask with constant alpha, 2 alpha, 3 alpha with constant alpha,
// 4 alpha with constant alpha scaled about the sprite's centre.
void drawSprite(Image& a_dst, int a_x, int a_y, const Sprite& a_sprite, uint8_t a_alpha, int a_mode,
                float a_scaleX, float a_scaleY);

bool loadPngImage(Image& a_image, const char* a_path);
bool loadSpriteSheet(SpriteSheet& a_sheet, const char* a_path);

struct CanvasItem
{
    bool m_visible;
    int m_x;
    int m_y;
    uint8_t m_alpha;
    int8_t m_mode;
    int m_spare;
    float m_scaleX;
    float m_scaleY;
    const Sprite* m_sprite;
};

struct Canvas
{
    Image m_image;
    std::vector<CanvasItem> m_items;
};

void canvasAddSprite(Canvas& a_canvas, int a_x, int a_y, const Sprite& a_sprite);
void drawCanvas(Image& a_dst, int a_x, int a_y, const Canvas& a_canvas);

template <bool flag, bool withAlpha>
int canvasHitTestGeneric(const Canvas& a_canvas, int a_px, int a_py, int a_threshold);
int canvasHitTest(const Canvas& a_canvas, int a_px, int a_py);
int canvasHitTestWithAlpha(const Canvas& a_canvas, int a_px, int a_py);
