// The full-window pictures: the title sequence's backdrop, the title with the game's name,
// the splash that joins it, and the frame behind the board.
#include "assetgen.h"

#include <algorithm>

namespace
{

// A fixed little generator, so that scattered decorations land in the same places on
// every run and every machine.
struct Scatter
{
    uint32_t m_state = 12345;
};

float nextUnit(Scatter& a_scatter)
{
    a_scatter.m_state = a_scatter.m_state * 1664525u + 1013904223u;
    return (a_scatter.m_state >> 8) / 16777216.0f;
}

const int c_width = c_windowWidth;
const int c_height = c_windowHeight;

}  // namespace

// Night blue, lighter behind the title, with large faint tiles drifting about and a few
// soft specks of light. Opaque throughout.
void paintBackground(Layer& a_layer)
{
    resizeLayer(a_layer, c_width, c_height);
    const Rgba top = hexColour(0x142040), bottom = hexColour(0x24486a), glow = hexColour(0x4f86b4);
    shadeLayer(a_layer, [&](Vec2 p) {
        Rgba colour = mix(top, bottom, p.y / c_height);
        float d = length(Vec2{(p.x - 240) / 300, (p.y - 170) / 220});
        return mix(colour, glow, 0.55f * (1 - smoothstep(0, 1, d)));
    });

    Layer drift;
    resizeLayer(drift, c_width, c_height);
    Scatter scatter;
    for (int i = 0; i < 22; ++i)
    {
        float size = 44 + 40 * nextUnit(scatter);
        float x = -20 + (c_width + 40) * nextUnit(scatter) - size / 2;
        float y = -20 + (c_height + 40) * nextUnit(scatter) - size / 2;
        paintTile(drift, i % c_numTileTypes, x, y, size);
    }
    for (Rgba& p : drift.m_pixels)
        p = faded(p, 0.10f);
    compositeLayer(a_layer, drift, 0, 0);

    Layer specks;
    resizeLayer(specks, c_width, c_height);
    std::vector<Vec2> centres;
    std::vector<float> radii;
    for (int i = 0; i < 40; ++i)
    {
        centres.push_back(Vec2{c_width * nextUnit(scatter), c_height * nextUnit(scatter)});
        radii.push_back(1 + 2.5f * nextUnit(scatter));
    }
    shadeLayer(specks, [&](Vec2 p) {
        Rgba colour;
        for (size_t i = 0; i < centres.size(); ++i)
        {
            float d = length(p - centres[i]) / radii[i];
            if (d < 3)
                colour = over(faded(hexColour(0xdcecff), 0.35f * std::exp(-d * d)), colour);
        }
        return colour;
    });
    compositeLayer(a_layer, specks, 0, 0);
}

// "swapgrid" in chunky letters, each in the colour of one of the tiles, slightly tilted,
// with a dark outline, a solid extrusion and a soft shadow.
void paintTitle(Layer& a_layer, Font* a_font)
{
    resizeLayer(a_layer, c_width, c_height);
    static const char s_name[] = "swapgrid";
    // Red, orange, yellow, green, teal, blue, purple, pink: round the colour wheel.
    static const int s_tileTypes[] = {0, 4, 3, 2, 7, 1, 5, 6};
    const float size = 92, baseline = 175, fine = 4, outlineWidth = 4.5f, extrusion = 6;
    const Rgba outline = hexColour(0x0e1630), side = hexColour(0x070b1c);

    float advance[8], total = 0;
    for (int i = 0; i < 8; ++i)
    {
        advance[i] = charAdvance(a_font, s_name[i], size) - 3;
        total += advance[i];
    }
    // One field per letter: each letter has its own colour and its own tilt, and later
    // letters are drawn over earlier ones.
    const int bandTop = 40, bandHeight = 200;
    int fw = int(c_width * fine), fh = int(bandHeight * fine);
    float pen = (c_width - total) / 2;
    for (int i = 0; i < 8; ++i)
    {
        std::vector<uint8_t> coverage(size_t(fw) * fh, 0);
        float tilt = (i % 2 ? 0.07f : -0.07f), bounce = (i % 2 ? -5.0f : 3.0f);
        drawCharCoverage(a_font, coverage, fw, fh, fine, s_name[i], size, 1, tilt, pen, baseline - bandTop + bounce);
        pen += advance[i];
        Field field;
        fieldFromCoverage(field, coverage, fw, fh, fine);
        const Rgba base = hexColour(tileColour(s_tileTypes[i]));
        const Rgba light = mix(base, hexColour(0xffffff), 0.45f), dark = scaled(base, 0.72f);
        const float letterTop = baseline - size * 0.76f + bounce;
        Layer letter;
        resizeLayer(letter, c_width, bandHeight);
        shadeLayer(letter, [&](Vec2 p) {
            float d = sampleField(field, p);
            if (d < 0)
            {
                Rgba body = mix(light, dark, smoothstep(letterTop - bandTop, baseline - bandTop + bounce, p.y));
                if (d > -3)
                {
                    float lit = -sdfNormal([&](Vec2 v) { return sampleField(field, v); }, p).y;
                    body = lit > 0 ? mix(body, hexColour(0xffffff), 0.5f * lit * (1 + d / 3))
                                   : mix(body, dark, -0.6f * lit * (1 + d / 3));
                }
                return body;
            }
            if (d < outlineWidth)
                return outline;
            float lifted = sampleField(field, p - Vec2{0, extrusion});
            if (lifted < outlineWidth)
                return side;
            float shadow = sampleField(field, p - Vec2{3, extrusion + 4});
            return faded(hexColour(0x000000), 0.45f * (1 - smoothstep(outlineWidth - 1, outlineWidth + 7, shadow)));
        });
        compositeLayer(a_layer, letter, 0, bandTop);
    }

    TextStyle tagline;
    tagline.m_pixelSize = 22;
    tagline.m_fillTop = hexColour(0xffffff);
    tagline.m_fillBottom = hexColour(0xcfe3ff);
    tagline.m_outline = hexColour(0x0e1630);
    tagline.m_outlineWidth = 2.5f;
    tagline.m_shadowOffset = 3;
    tagline.m_shadowAlpha = 0.4f;
    paintText(a_layer, a_font, "a game of swaps and matches", c_width / 2.0f, 232, tagline);
}

namespace
{

// A double arrow, left over right, centred on a_centre.
float swapArrows(Vec2 p, Vec2 a_centre)
{
    const float half = 13, gap = 5;
    Vec2 top = a_centre - Vec2{0, gap}, bottom = a_centre + Vec2{0, gap};
    float upper = std::min(sdBox(p, top - Vec2{3, 0}, Vec2{half - 3, 1.6f}, 0.8f),
                           sdPolygon(p, {top + Vec2{half + 1, 0}, top + Vec2{half - 6, -5.5f}, top + Vec2{half - 6, 5.5f}}));
    float lower = std::min(sdBox(p, bottom + Vec2{3, 0}, Vec2{half - 3, 1.6f}, 0.8f),
                           sdPolygon(p, {bottom - Vec2{half + 1, 0}, bottom - Vec2{half - 6, 5.5f}, bottom - Vec2{half - 6, -5.5f}}));
    return std::min(upper, lower);
}

}  // namespace

// A little board that shows the one rule: swapping the marked pair lines up three. Under it,
// a line of text. Drawn over the title, below the name.
void paintSplash(Layer& a_layer, Font* a_font)
{
    resizeLayer(a_layer, c_width, c_height);
    static const int s_board[3][6] = {{5, 1, 9, 11, 3, 2}, {0, 0, 7, 0, 6, 4}, {10, 8, 2, 5, 1, 7}};
    const float cell = 58, tile = 52, left = (c_width - 6 * cell) / 2, top = 300;

    Layer panel;
    resizeLayer(panel, c_width, c_height);
    const float panelX = left - 12, panelY = top - 12, panelW = 6 * cell + 24, panelH = 3 * cell + 24;
    shadeLayer(panel, [&](Vec2 p) {
        float d = sdBox(p, Vec2{panelX + panelW / 2, panelY + panelH / 2}, Vec2{panelW / 2, panelH / 2}, 18);
        if (d < -2)
            return hexColour(0x0a1226, 0.55f);
        if (d < 0)
            return hexColour(0xa9c4e6, 0.6f);
        float shadow = sdBox(p, Vec2{panelX + panelW / 2, panelY + panelH / 2 + 6}, Vec2{panelW / 2, panelH / 2}, 18);
        return faded(hexColour(0x000000), 0.35f * (1 - smoothstep(-2, 10, shadow)));
    });
    compositeLayer(a_layer, panel, 0, 0);

    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            paintTile(a_layer, s_board[row][col], left + col * cell + (cell - tile) / 2,
                      top + row * cell + (cell - tile) / 2, tile);

    // The pair to swap: ringed, with the arrows on the line between them.
    const Vec2 pair{left + 3 * cell, top + cell + cell / 2};
    Layer marks;
    resizeLayer(marks, c_width, c_height);
    shadeLayer(marks, [&](Vec2 p) {
        float ring = std::fabs(sdBox(p, pair, Vec2{cell - 1, cell / 2 - 1}, 12)) - 1.8f;
        float d = std::min(ring, swapArrows(p, pair));
        if (d < 0)
            return hexColour(0xfff7c0);
        if (d < 1.8f)
            return hexColour(0x0e1630);
        return faded(hexColour(0xfff0a0), 0.35f * (1 - smoothstep(1.8f, 7, ring)));
    });
    compositeLayer(a_layer, marks, 0, 0);

    TextStyle caption;
    caption.m_pixelSize = 26;
    caption.m_fillTop = hexColour(0xffffff);
    caption.m_fillBottom = hexColour(0xffd04a);
    caption.m_outline = hexColour(0x0e1630);
    caption.m_outlineWidth = 3;
    caption.m_shadowOffset = 3;
    caption.m_shadowAlpha = 0.45f;
    paintText(a_layer, a_font, "swap two tiles", c_width / 2.0f, 540, caption);
    paintText(a_layer, a_font, "to line up three", c_width / 2.0f, 576, caption);
}

// A translucent dark panel behind a 10 x 10 board with a well under every cell, in a faint
// checkerboard. The picture's (5, 5) is the top-left corner of cell (0, 0); cells are 35
// pixels apart and tiles 32 wide.
void paintGrid(Layer& a_layer)
{
    // A 10 x 10 board with the frame's margin all round.
    const int size = 10 * c_cellSize + 2 * c_gridFrameMargin;
    resizeLayer(a_layer, size, size);
    const Vec2 c{size / 2.0f, size / 2.0f};
    shadeLayer(a_layer, [&](Vec2 p) {
        float d = sdBox(p, c, Vec2{size / 2.0f, size / 2.0f}, 14);
        if (d > 0)
            return Rgba{};
        if (d > -1.5f)
            return hexColour(0x0a1226, 0.7f);
        if (d > -3)
            return hexColour(0xb4cdf0, 0.35f);
        Rgba colour = hexColour(0x0c1630, 0.5f);
        int col = std::clamp(int((p.x - 3) / c_cellSize), 0, 9), row = std::clamp(int((p.y - 3) / c_cellSize), 0, 9);
        Vec2 well{c_gridFrameMargin + c_cellSize * col + 16.0f, c_gridFrameMargin + c_cellSize * row + 16.0f};
        float w = sdBox(p, well, Vec2{17, 17}, 6);
        if (w < 0)
        {
            Rgba shade = (col + row) % 2 ? hexColour(0x050a18, 0.5f) : hexColour(0x8fb0e0, 0.1f);
            colour = over(shade, colour);
            // A faint lip along the bottom of each well makes it look pressed in.
            if (w > -1.5f && p.y > well.y + 8)
                colour = over(hexColour(0xb4cdf0, 0.22f), colour);
        }
        return colour;
    });
}
