// The twelve tiles, the selection mark and the sparkle phases. Tiles differ in shape as
// well as colour, so that the board can be read without telling hues apart; they are
// alpha-blended and scaled by the game, so their edges are soft.
#include "assetgen.h"

#include <algorithm>

namespace
{

// Hues spread around the wheel; neighbours in hue get very different silhouettes.
const uint32_t c_colours[c_numTileTypes] = {
    0xe8433b,  // circle, red
    0x3a7be6,  // square, blue
    0x3cbf4c,  // diamond, green
    0xf7c62a,  // triangle, yellow
    0xff8a1f,  // star, orange
    0x9a5ce3,  // hexagon, purple
    0xf2619f,  // heart, pink
    0x1ec2b4,  // plus, teal
    0xe6eaf2,  // ring, silver
    0xaad632,  // crescent, lime
    0xc07a44,  // pentagon, copper
    0x3cbcf4,  // drop, sky blue
};

// Distance to tile type a_type's silhouette in the 32-unit design box, centre (16, 16).
float tileDistance(int a_type, Vec2 p)
{
    const Vec2 c{16, 16};
    switch (a_type)
    {
    case 0:
        return sdCircle(p, c, 13);
    case 1:
        return sdBox(p, c, Vec2{12.5f, 12.5f}, 4.5f);
    case 2:
    {
        static const std::vector<Vec2> s_diamond{{16, 3}, {28, 16}, {16, 29}, {4, 16}};
        return sdPolygon(p, s_diamond) - 1.5f;
    }
    case 3:
    {
        static const std::vector<Vec2> s_triangle = regularPolygon(Vec2{16, 18.5f}, 14.5f, 3, 0);
        return sdPolygon(p, s_triangle) - 2.0f;
    }
    case 4:
    {
        static const std::vector<Vec2> s_star = starPolygon(Vec2{16, 17}, 14.5f, 7.0f, 5, 0);
        return sdPolygon(p, s_star) - 1.3f;
    }
    case 5:
    {
        static const std::vector<Vec2> s_hexagon = regularPolygon(c, 15, 6, 0);
        return sdPolygon(p, s_hexagon) - 0.8f;
    }
    case 6:
        return sdHeart(p, Vec2{16, 16.5f}, 28.5f);
    case 7:
        return std::min(sdBox(p, c, Vec2{13, 5}, 2), sdBox(p, c, Vec2{5, 13}, 2));
    case 8:
        return std::fabs(sdCircle(p, c, 10)) - 4.0f;
    case 9:
        return std::max(sdCircle(p, c, 13.5f), -sdCircle(p, Vec2{22.5f, 11}, 11));
    case 10:
    {
        static const std::vector<Vec2> s_pentagon = regularPolygon(Vec2{16, 17}, 14, 5, 0);
        return sdPolygon(p, s_pentagon) - 1.5f;
    }
    default:
        return sdDrop(p, Vec2{16, 21}, 9.5f, 1.2f, 17.5f);
    }
}

}  // namespace

uint32_t tileColour(int a_type)
{
    return c_colours[a_type];
}

// A raised candy look: light from the upper left, a vertical body gradient, a bevel along
// the edge, a dark rim of the tile's own hue, and a gloss over the upper half.
void paintTile(Layer& a_layer, int a_type, float a_x, float a_y, float a_size)
{
    const float k = 32.0f / a_size;
    const Rgba base = hexColour(c_colours[a_type]);
    const Rgba light = mix(base, hexColour(0xffffff), 0.38f);
    const Rgba dark = scaled(base, 0.68f);
    const Rgba rim = scaled(base, 0.38f);
    const Vec2 toLight{-0.6f, -0.8f};
    // The hexagon is cut like a gem, which also tells it from the round tiles at a glance.
    const bool faceted = a_type == 5;
    auto sdf = [a_type](Vec2 u) { return tileDistance(a_type, u); };
    Layer tile;
    int x0 = int(std::floor(a_x)), y0 = int(std::floor(a_y));
    resizeLayer(tile, int(std::ceil(a_x + a_size)) - x0, int(std::ceil(a_y + a_size)) - y0);
    shadeLayer(tile, [&](Vec2 p) {
        Vec2 u = (p + Vec2{float(x0) - a_x, float(y0) - a_y}) * k;
        float d = sdf(u);
        if (d > 0)
            return Rgba{};
        float depth = -d;
        Rgba body = mix(light, dark, smoothstep(3, 29, u.y));
        if (faceted && depth < 5.5f)
        {
            // A cut gem: flat facets around a flat table, each lit by its own normal.
            float lit = dot(sdfNormal(sdf, u), toLight);
            body = lit > 0 ? mix(body, hexColour(0xffffff), 0.5f * lit) : mix(body, rim, -0.45f * lit);
        }
        else if (!faceted && depth < 4)
        {
            float lit = dot(sdfNormal(sdf, u), toLight) * (1 - depth / 4);
            body = lit > 0 ? mix(body, hexColour(0xffffff), 0.45f * lit) : mix(body, rim, -0.5f * lit);
        }
        if (depth < 1.3f)
            return rim;
        if (depth > 2.2f && u.y < 15)
            body = mix(body, hexColour(0xffffff), 0.32f * (1 - smoothstep(4, 15, u.y)));
        if (sdCircle(u, Vec2{10.5f, 8.5f}, 1.8f) < 0 && depth > 2.5f)
            body = mix(body, hexColour(0xffffff), 0.85f);
        return body;
    });
    compositeLayer(a_layer, tile, x0, y0);
}

// A faint dark plate filling the tile's cell, behind the shape. The game picks the tile
// under the pointer by alpha (32 and up counts), so without it a press in the ring's hole,
// the crescent's bite or between the star's points would find nothing. At alpha 32, the
// threshold itself, it barely darkens the board's well; drawn through the mask (the
// dragged tile) it shows solid, in the well's own dark navy.
void paintTilePlate(Layer& a_layer)
{
    shadeLayer(a_layer, [](Vec2 p) {
        return sdBox(p, Vec2{16, 16}, Vec2{16, 16}, 7) < 0 ? hexColour(0x182234, 32 / 255.0f) : Rgba{};
    });
}

// Bright corner brackets with a dark outline, drawn through the hard mask over the dragged
// tile: the corners of the cell are mostly board, so they read over any tile.
void paintSelectionMark(Layer& a_layer)
{
    resizeLayer(a_layer, 32, 32);
    const Rgba fill = hexColour(0xfff7c0), outline = hexColour(0x141a33);
    shadeLayer(a_layer, [&](Vec2 p) {
        Vec2 q{std::min(p.x, 32 - p.x), std::min(p.y, 32 - p.y)};
        float bracket = std::min(sdBox(q, Vec2{6.5f, 3}, Vec2{5.5f, 1.6f}, 1),
                                 sdBox(q, Vec2{3, 6.5f}, Vec2{1.6f, 5.5f}, 1));
        if (bracket < 0)
            return fill;
        if (bracket < 1.3f)
            return outline;
        return Rgba{};
    });
}

// A soft four-pointed twinkle: a white star with a warm glow. The phases differ in size
// and turn, so that cycling through them makes the sparkle twinkle.
void paintSparkle(Layer& a_layer, int a_phase)
{
    static const float s_radius[3] = {7.5f, 11.5f, 9.5f};
    static const float s_turn[3] = {0, 0, 0.785398f};
    resizeLayer(a_layer, 24, 24);
    const Vec2 c{12, 12};
    const float r = s_radius[a_phase];
    const std::vector<Vec2> star = starPolygon(c, r, r * 0.24f, 4, s_turn[a_phase]);
    shadeLayer(a_layer, [&](Vec2 p) {
        float dist = length(p - c);
        float glow = 0.7f * std::exp(-(dist * dist) / (r * r * 0.15f));
        Rgba colour = faded(hexColour(0xffe08a), glow);
        if (sdPolygon(p, star) < 0)
            colour = over(faded(hexColour(0xffffff), 1 - 0.35f * smoothstep(0, r, dist)), colour);
        return colour;
    });
}
