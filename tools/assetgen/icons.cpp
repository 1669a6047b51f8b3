// The application icon: four of the game's tiles, two of them mid-swap, on a rounded plate
// in the backdrop's navy. Painted afresh at every size, so small icons stay crisp instead
// of being scaled down from the large one. The maskable form (for the page's manifest,
// cut to any shape by the system) fills the whole square with the plate and keeps the
// tiles inside the middle circle of 80 % that every such cut leaves.
#include "assetgen.h"

const int c_iconSizes[c_iconCount] = {32, 48, 64, 128, 192, 256, 512};

void paintIcon(Layer& a_layer, int a_size, bool a_maskable)
{
    resizeLayer(a_layer, a_size, a_size);
    const float s = float(a_size);
    const Vec2 centre{s / 2, s / 2};
    const Rgba top = hexColour(0x142040), bottom = hexColour(0x24486a), glow = hexColour(0x4f86b4);
    // A margin of 1/16 keeps the plate inside the icon themes' safe area.
    const float corner = a_maskable ? 0.0f : s * 0.2f;
    const float half = a_maskable ? s / 2 : s * (0.5f - 1.0f / 16);
    shadeLayer(a_layer, [&](Vec2 p) {
        float d = sdBox(p, centre, Vec2{half, half}, corner);
        if (d > 0)
            return Rgba{};
        Rgba colour = mix(top, bottom, p.y / s);
        colour = mix(colour, glow, 0.5f * (1 - smoothstep(0, 1, length(p - Vec2{s * 0.5f, s * 0.3f}) / (s * 0.5f))));
        if (!a_maskable && d > -std::max(1.0f, s / 64))
            colour = mix(colour, hexColour(0xb4cdf0), 0.6f);
        return colour;
    });
    // Two rows of two: the left pair is being swapped, its tiles nudged toward each other.
    // Maskable, the four fit a square whose corners touch the safe circle.
    const float fit = a_maskable ? 0.77f : 1.0f;
    const float tile = s * 0.34f * fit;
    const float gap = s * 0.05f * fit;
    const float x0 = centre.x - tile - gap / 2, x1 = centre.x + gap / 2;
    const float y0 = centre.y - tile - gap / 2, y1 = centre.y + gap / 2;
    const float nudge = s * 0.03f * fit;
    paintTile(a_layer, 0, x0, y0 + nudge, tile);
    paintTile(a_layer, 3, x1, y0, tile);
    paintTile(a_layer, 5, x0, y1 - nudge, tile);
    paintTile(a_layer, 7, x1, y1, tile);
}
