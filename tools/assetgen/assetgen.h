// The asset generator's shared vocabulary: floating-point layers that shapes are rendered
// into by supersampling a shading function, signed distance fields for shapes and text,
// and the conversions into the game's 32-bit images. Every picture of data/ is drawn from
// these; the only outside input is the DejaVu Sans Bold font, read through FreeType.
#pragma once

#include "canvas.h"
#include "layout.h"

#include <cmath>
#include <string>
#include <vector>

struct Vec2
{
    float x = 0;
    float y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec2 a) { return std::sqrt(dot(a, a)); }
inline Vec2 rotate(Vec2 a, float radians)
{
    float c = std::cos(radians), s = std::sin(radians);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float smoothstep(float e0, float e1, float v)
{
    float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Premultiplied colour, channels 0..1.
struct Rgba
{
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

// Opaque colour from 0xRRGGBB, optionally made translucent.
Rgba hexColour(uint32_t a_rgb, float a_alpha = 1.0f);
Rgba mix(const Rgba& a_from, const Rgba& a_to, float a_t);
Rgba scaled(const Rgba& a_colour, float a_factor);  // brightness, alpha kept
Rgba faded(const Rgba& a_colour, float a_opacity);  // all four channels
Rgba over(const Rgba& a_top, const Rgba& a_bottom);

struct Layer
{
    int m_width = 0;
    int m_height = 0;
    std::vector<Rgba> m_pixels;
};

void resizeLayer(Layer& a_layer, int a_width, int a_height);
Rgba& layerAt(Layer& a_layer, int a_x, int a_y);
const Rgba& layerAt(const Layer& a_layer, int a_x, int a_y);

// Composites a_shade(p) over every pixel of the layer, averaged over a 4 x 4 grid of
// sample points per pixel: that average is the anti-aliasing, so shading functions may
// switch colours abruptly. Points are in pixel units, (0, 0) the layer's top-left corner.
template <typename F>
void shadeLayer(Layer& a_layer, F a_shade)
{
    const int n = 4;
    for (int y = 0; y < a_layer.m_height; ++y)
        for (int x = 0; x < a_layer.m_width; ++x)
        {
            Rgba sum;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx)
                {
                    Rgba c = a_shade(Vec2{x + (sx + 0.5f) / n, y + (sy + 0.5f) / n});
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    sum.a += c.a;
                }
            const float k = 1.0f / (n * n);
            Rgba& dst = layerAt(a_layer, x, y);
            dst = over(Rgba{sum.r * k, sum.g * k, sum.b * k, sum.a * k}, dst);
        }
}

void compositeLayer(Layer& a_dst, const Layer& a_src, int a_x, int a_y);

// The game's images store straight (not premultiplied) colour.
// Soft: alpha as rendered. Hard: alpha 0 below half coverage, 255 above, for pictures the
// game draws through its alpha mask.
void toSoftImage(Image& a_image, const Layer& a_layer);
void toHardImage(Image& a_image, const Layer& a_layer);
// Mask blits at constant alpha 255 land every colour byte c as floor(c * 255 / 256), one
// darker; storing c + 1 makes them land exactly on c (254 at most).
void precompensateMaskBlend(Image& a_image);
// Keeps colour bytes at 254 or below, so that a copied piece and a precompensated
// mask-blitted piece of the same frame land on identical colours.
void capColours(Image& a_image);
void pasteImage(Image& a_dst, int a_x, int a_y, const Image& a_src);
// 8-bit RGBA, the smallest of the row filters it tries, no time chunk: the same
// pixels give the same bytes.
bool writePng(const Image& a_image, const std::string& a_path);

// Signed distance functions, in pixels, negative inside.
float sdCircle(Vec2 a_p, Vec2 a_centre, float a_radius);
float sdBox(Vec2 a_p, Vec2 a_centre, Vec2 a_half, float a_cornerRadius);
float sdPolygon(Vec2 a_p, const std::vector<Vec2>& a_vertices);
std::vector<Vec2> regularPolygon(Vec2 a_centre, float a_radius, int a_corners, float a_rotation);
std::vector<Vec2> starPolygon(Vec2 a_centre, float a_outer, float a_inner, int a_points, float a_rotation);
float sdHeart(Vec2 a_p, Vec2 a_centre, float a_size);
float sdDrop(Vec2 a_p, Vec2 a_bottomCentre, float a_radius, float a_tipRadius, float a_height);

// A sampled signed distance field, for shapes that come from rasterised outlines (text).
// Values are in output pixels; samples lie at ((i + 0.5) / m_scale, (j + 0.5) / m_scale).
struct Field
{
    int m_width = 0;
    int m_height = 0;
    float m_scale = 1;
    std::vector<float> m_values;
};

// Builds the field of the coverage bitmap (0..255, m_width x m_height, half coverage is
// the edge) that was rasterised at a_scale times the output size.
void fieldFromCoverage(Field& a_field, const std::vector<uint8_t>& a_coverage, int a_width, int a_height,
                       float a_scale);
float sampleField(const Field& a_field, Vec2 a_p);
// Outward normal of any distance function, by central differences.
template <typename F>
Vec2 sdfNormal(F a_sdf, Vec2 a_p)
{
    const float e = 0.35f;
    Vec2 n{a_sdf(a_p + Vec2{e, 0}) - a_sdf(a_p - Vec2{e, 0}), a_sdf(a_p + Vec2{0, e}) - a_sdf(a_p - Vec2{0, e})};
    float len = length(n);
    return len > 1e-6f ? n * (1.0f / len) : Vec2{0, -1};
}

// Text through FreeType. One font for the whole run.
struct Font;
Font* openFont(const char* a_path);
void closeFont(Font* a_font);
// Rasterises one character at a_pixelSize, squeezed horizontally by a_xScale and rotated
// by a_rotation, into a coverage bitmap a_scale times finer than output pixels, with the
// pen at (a_penX, a_baseline) in output pixels. Returns the advance in output pixels.
float drawCharCoverage(Font* a_font, std::vector<uint8_t>& a_coverage, int a_width, int a_height, float a_scale,
                       char a_ch, float a_pixelSize, float a_xScale, float a_rotation, float a_penX,
                       float a_baseline);
// Ink of a character at a_pixelSize squeezed by a_xScale (output pixels): its left edge
// relative to the pen, and its width.
bool measureInk(Font* a_font, char a_ch, float a_pixelSize, float a_xScale, float& a_left, float& a_width);
float charAdvance(Font* a_font, char a_ch, float a_pixelSize);

// The painters. Tiles and their kin take their size so that larger copies can decorate the
// title pictures.
void paintTile(Layer& a_layer, int a_type, float a_x, float a_y, float a_size);
void paintTilePlate(Layer& a_layer);  // behind a 32 x 32 tile sprite
uint32_t tileColour(int a_type);      // 0xRRGGBB
void paintSelectionMark(Layer& a_layer);
void paintSparkle(Layer& a_layer, int a_phase);
// Glyph cells are c_glyphAdvance wide and c_glyphHeight high (layout.h): a label drawn
// c_labelRise above its button's middle then sits exactly in the middle.
bool paintGlyph(Layer& a_layer, Font* a_font, char a_ch);
void paintButton(Layer& a_layer);
void paintDialog(Layer& a_layer);
void paintBackground(Layer& a_layer);
void paintTitle(Layer& a_layer, Font* a_font);
void paintSplash(Layer& a_layer, Font* a_font);
void paintGrid(Layer& a_layer);
// The application icon at each size the desktop's icon themes and the page's manifest ask
// for; maskable: the full-bleed form a system cuts to its own shape.
const int c_iconCount = 7;
extern const int c_iconSizes[c_iconCount];
const int c_maskableIconSize = 512;
void paintIcon(Layer& a_layer, int a_size, bool a_maskable);

// Outlined text with a vertical fill gradient, for the title pictures.
struct TextStyle
{
    float m_pixelSize = 24;
    Rgba m_fillTop;
    Rgba m_fillBottom;
    Rgba m_outline;
    float m_outlineWidth = 2;
    float m_shadowOffset = 2;
    float m_shadowAlpha = 0.4f;
};
void paintText(Layer& a_layer, Font* a_font, const char* a_text, float a_centreX, float a_baseline,
               const TextStyle& a_style);

// Everything the game loads, in memory.
struct Assets
{
    Image m_grid;
    Image m_background;
    Image m_title;
    Image m_splash;
    SpriteSheet m_sprites;
    SpriteSheet m_button;
    SpriteSheet m_dialog;
    Image m_icons[c_iconCount];  // c_iconSizes square, soft alpha
    Image m_maskableIcon;        // c_maskableIconSize square, opaque
};

bool buildAssets(Assets& a_assets, Font* a_font);
bool writeAssets(const Assets& a_assets, const std::string& a_dataDir);
// Previews for the artist's eye, drawn with the game's own blits: every sprite enlarged on
// the play screen's gradient with the four pictures, and mock frames of the game.
bool writeContactSheet(const Assets& a_assets, const std::string& a_path);
bool writeMockScreens(const Assets& a_assets, const std::string& a_path);
