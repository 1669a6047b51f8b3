// Raster graphics: images of 32-bit pixel words (red in the low byte, alpha in the high
// byte), the compile-time blend modes, clipped and nearest-neighbour scaled blits, sprites
// and sprite sheets loaded from PNG files, and a canvas of placed sprites with hit tests.
// Per-pixel work is integer only; the blend mode is a template argument, never a branch.
// Row blends, scaled ones and rows of layers included, run on SSE2, AVX2 or AVX-512 where
// the processor has them (chosen at run time) and on portable code elsewhere; every path
// gives the same bits.
// Known limits: one thread draws at a time (scaled blends keep their last column list);
// source and destination pixels of one blit must not overlap; images are trusted to hold
// m_width x m_height pixels; PNG pictures above 16384 pixels a side or 4096 x 4096 pixels
// in all are refused.
#pragma once

#include <cstddef>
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

namespace details
{
// Colour bytes of a_src over a_dst with weight a_weight (0-255): each channel is
// ((d * (256 - w)) >> 8) + ((s * w) >> 8), so an opaque source lands one below its value;
// the result is always opaque. Red and blue share one multiply: their products fit 16 bits.
inline uint32_t weightedBlend(uint32_t a_dst, uint32_t a_src, uint32_t a_weight)
{
    const uint32_t inverse = 256 - a_weight;
    const uint32_t redBlue = ((((a_dst & 0x00FF00FFu) * inverse) >> 8) & 0x00FF00FFu) +
                             ((((a_src & 0x00FF00FFu) * a_weight) >> 8) & 0x00FF00FFu);
    const uint32_t green = ((((a_dst >> 8) & 0xFFu) * inverse) >> 8) + ((((a_src >> 8) & 0xFFu) * a_weight) >> 8);
    return 0xFF000000u | redBlue | (green << 8);
}

// The row blend loops exist in portable form and, on x86-64, in SSE2 and AVX2 forms; the
// best one this processor runs is chosen at start-up. Tests and benchmarks switch between
// them to compare their output and speed.
enum class BlendPath
{
    Portable,
    Sse2,
    Avx2,
    Avx512,  // AVX-512 with its byte and word instructions and their 256-bit forms
};
bool setBlendPath(BlendPath a_path);  // false, and nothing changes, when the processor lacks it
BlendPath blendPath();
BlendPath bestBlendPath();

// q = floor(k * from / to) for k = first, first + 1, ..., stepped with a remainder instead
// of a division. Every value stays below 2^32: remainders below 2 * to, quotients near from.
struct NearestWalk
{
    uint32_t quotient;
    uint32_t remainder;
    uint32_t stepQuotient;
    uint32_t stepRemainder;
    uint32_t divisor;

    void advance()
    {
        remainder += stepRemainder;
        const bool carry = remainder >= divisor;
        quotient += stepQuotient + carry;
        remainder -= carry ? divisor : 0;
    }
};

// The rows of a scaled blend: a_rowCount rows of a_count pixels from a_dst on, a_dstStride
// words apart; row i shows the source row a_rows' quotient has reached (counted in rows of
// a_srcStride words from a_srcColumn), its pixel j the source column a_columns[j]. Every
// source row has a_readable pixels from a_srcColumn on, which may be read though not shown.
// At most c_scaledRowWords pixels a row; the columns never decrease. Threshold 32; instance
// for mode 5.
const uint64_t c_scaledRowWords = 256;
template <int mode>
void drawScaledRows(uint32_t* a_dst, size_t a_dstStride, const uint32_t* a_srcColumn, size_t a_srcStride,
                    uint64_t a_readable, const uint32_t* a_columns, uint64_t a_count, NearestWalk a_rows,
                    int64_t a_rowCount, uint8_t a_alpha);
}  // namespace details

// Blend modes: 0 copy, 1 mask, 3 mask with constant alpha, 4 alpha, 5 alpha with constant alpha.
// The threshold of the masked modes is compared unsigned: sa >= T.
namespace BlendMode
{
const int Copy = 0;
const int Mask = 1;
const int MaskConstantAlpha = 3;
const int Alpha = 4;
const int AlphaConstantAlpha = 5;
}  // namespace BlendMode

// The threshold of the blits' masked modes.
const int c_blitThreshold = 32;

template <int mode>
inline void blendPixels(uint32_t* a_dst, const uint32_t* a_src, int a_threshold, uint8_t a_alpha)
{
    static_assert(mode == 0 || mode == 1 || mode == 3 || mode == 4 || mode == 5, "no such blend mode");
    const uint32_t s = *a_src;
    const uint32_t sa = s >> 24;
    if constexpr (mode == 0)
        *a_dst = s;
    else if constexpr (mode == 1)
    {
        if (sa >= static_cast<uint32_t>(a_threshold))
            *a_dst = s;
    }
    else if constexpr (mode == 3)
    {
        if (sa >= static_cast<uint32_t>(a_threshold))
            *a_dst = details::weightedBlend(*a_dst, s, a_alpha);
    }
    else if constexpr (mode == 4)
        *a_dst = details::weightedBlend(*a_dst, s, sa);
    else
        *a_dst = details::weightedBlend(*a_dst, s, (sa * a_alpha) >> 8);
}

// Blends a_count successive pixels, left to right. Instances for modes 0, 1, 3, 4 and 5.
template <int mode>
void drawLine(uint32_t* a_dst, const uint32_t* a_src, uint64_t a_count, int a_threshold, uint8_t a_alpha);
// Blits the source rectangle (a_srcX, a_srcY, a_srcWidth, a_srcHeight) with its top-left
// corner at (a_x, a_y); a negative width or height means the source image's. Clipped against
// both whole images; the masked modes use the threshold c_blitThreshold. Instances for
// modes 0, 1, 3, 4 and 5.
template <int mode>
void drawImageGeneric(Image& a_dst, int a_x, int a_y, const Image& a_src, uint8_t a_alpha,
                      uint32_t a_srcX, uint32_t a_srcY, int a_srcWidth, int a_srcHeight);

// A picture's row under a row of pixels: its pixel i lies under the row's pixel i, and it
// is blended only from m_begin to m_end (m_begin <= m_end <= the row's length).
struct LayerRow
{
    const uint32_t* m_pixels = nullptr;
    uint64_t m_begin = 0;
    uint64_t m_end = 0;
};
// A row of layers: a_count pixels of a_base into a_dst, then each layer in turn blended
// over them in the masked constant-alpha mode at a_alpha with the threshold c_blitThreshold:
// the same pixels as that copy followed by drawLine<MaskConstantAlpha> of each layer's part.
// The base is read once, the first layer blended as it is copied and the others over the
// row while it is still in the cache. a_base and the layers must not overlap a_dst.
void drawLayeredLine(uint32_t* a_dst, const uint32_t* a_base, uint64_t a_count, const LayerRow* a_layers,
                     size_t a_layerCount, uint8_t a_alpha);

void drawImage(Image& a_dst, int a_x, int a_y, const Image& a_src);
void drawImageWithMask(Image& a_dst, int a_x, int a_y, const Image& a_src);
void drawImageWithAlpha(Image& a_dst, int a_x, int a_y, const Image& a_src);
void drawImageWithMaskWithConstantAlpha(Image& a_dst, int a_x, int a_y, const Image& a_src, uint8_t a_alpha);
// Fills the whole image with the banded blue-grey backdrop gradient.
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
// Destination pixel (x + j, y + i) shows source pixel (sx + j * sw / w, sy + i * sh / h);
// clipping removes pixels but never changes that mapping.
template <int mode>
void drawUpScaleImage(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const Image& a_src, uint8_t a_alpha,
                      int a_sx, int a_sy, int a_sw, int a_sh);
// Stretches the whole sprite onto (x, y, w, h), copying its pixels alpha included.
void drawScaledSprite(Image& a_dst, int a_x, int a_y, int a_w, int a_h, const Sprite& a_sprite);
// Sprite modes: 0 mask, 1 mask with constant alpha, 2 alpha, 3 alpha with constant alpha,
// 4 alpha with constant alpha scaled about the sprite's centre.
namespace SpriteMode
{
const int Mask = 0;
const int MaskConstantAlpha = 1;
const int Alpha = 2;
const int AlphaConstantAlpha = 3;
const int ScaledAlphaConstantAlpha = 4;
}  // namespace SpriteMode
void drawSprite(Image& a_dst, int a_x, int a_y, const Sprite& a_sprite, uint8_t a_alpha, int a_mode,
                float a_scaleX, float a_scaleY);
// The part of an unscaled sprite (modes Mask to AlphaConstantAlpha) inside the rectangle
// (a_clipX, a_clipY, a_clipW, a_clipH): there the same pixels as drawSprite gives, since each
// pixel blends alone, and nothing outside. Other modes draw nothing.
void drawSpriteClipped(Image& a_dst, int a_x, int a_y, const Sprite& a_sprite, uint8_t a_alpha, int a_mode,
                       int a_clipX, int a_clipY, int a_clipW, int a_clipH);

// Decodes any PNG into 8-bit RGBA pixel words. On failure prints why and leaves the image as it was.
bool loadPngImage(Image& a_image, const char* a_path);
// The same decoding of a_size bytes held in memory; a_name stands for them in the message.
bool loadPngImageFromMemory(Image& a_image, const uint8_t* a_data, size_t a_size, const char* a_name);
// Reads a sheet file (an image path, then one sprite rectangle a line) and appends its sprites.
bool loadSpriteSheet(SpriteSheet& a_sheet, const char* a_path);
// The same from sheet text held in memory (a_name stands for it in messages). The image
// the text names is still loaded from its file.
bool loadSpriteSheetFromMemory(SpriteSheet& a_sheet, const char* a_text, size_t a_size, const char* a_name);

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

// Index of the topmost item whose natural-size sprite rectangle holds the point, or -1; with
// withAlpha the sprite pixel there must also have alpha >= a_threshold. Visibility, mode and
// scale play no part. Instances with flag false only.
template <bool flag, bool withAlpha>
int canvasHitTestGeneric(const Canvas& a_canvas, int a_px, int a_py, int a_threshold);
int canvasHitTest(const Canvas& a_canvas, int a_px, int a_py);
int canvasHitTestWithAlpha(const Canvas& a_canvas, int a_px, int a_py);
