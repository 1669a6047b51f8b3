// The button and the dialog panel, each painted whole at the size the game draws it
// (layout.h) and later cut into nine pieces. Everything away from the
// rounded corners depends on the row alone, so the stretched edges and centre reproduce
// the whole painting exactly.
#include "assetgen.h"

// A bevelled amber button: dark outline, a light lip along the top, a glossy upper half,
// and a darker band along the bottom.
void paintButton(Layer& a_layer)
{
    const int w = c_buttonWidth, h = c_buttonHeight;
    resizeLayer(a_layer, w, h);
    const Vec2 c{w / 2.0f, h / 2.0f};
    const Rgba outline = hexColour(0x3d1d08), top = hexColour(0xffc44a), bottom = hexColour(0xf07818),
               lip = hexColour(0xffeab0), base = hexColour(0xc45510);
    shadeLayer(a_layer, [&](Vec2 p) {
        float d = sdBox(p, c, Vec2{w / 2.0f, h / 2.0f}, 12);
        if (d > 0)
            return Rgba{};
        if (d > -2)
            return outline;
        // The inner body, 2 pixels in, with its own rounded corners.
        if (p.y < 4.5f)
            return lip;
        if (p.y > h - 7)
            return mix(base, outline, smoothstep(h - 4.5f, h - 2, p.y));
        Rgba body = mix(top, bottom, smoothstep(4, h - 7, p.y));
        if (p.y < h / 2.0f && sdBox(p, Vec2{c.x, 14}, Vec2{w / 2.0f - 6, 9}, 8) < 0)
            body = mix(body, hexColour(0xffffff), 0.28f * (1 - smoothstep(6, h / 2.0f, p.y)));
        return body;
    });
}

// A deep navy panel with a dark outline and a pale rim, a little lighter at the top: it
// frames the New button at the foot of the play screen.
void paintDialog(Layer& a_layer)
{
    const int w = c_dialogWidth, h = c_dialogHeight;
    resizeLayer(a_layer, w, h);
    const Vec2 c{w / 2.0f, h / 2.0f};
    const Rgba outline = hexColour(0x0c1424), rimTop = hexColour(0xa9c4e6), rimBottom = hexColour(0x5a7aa6),
               top = hexColour(0x3a5076), bottom = hexColour(0x1f2c46);
    shadeLayer(a_layer, [&](Vec2 p) {
        float d = sdBox(p, c, Vec2{w / 2.0f, h / 2.0f}, 16);
        if (d > 0)
            return Rgba{};
        if (d > -2)
            return outline;
        if (d > -4)
            return mix(rimTop, rimBottom, smoothstep(0, h, p.y));
        Rgba body = mix(top, bottom, smoothstep(4, h - 4, p.y));
        if (p.y < 30)
            body = mix(body, hexColour(0xffffff), 0.08f * (1 - smoothstep(4, 30, p.y)));
        return body;
    });
}
