// loadSpriteSheet on arbitrary sheet text, then every use the game makes of the rectangles
// it read: sprites drawn in each mode (mode 4 scaled), nine-slice style scaled blits, and a
// canvas drawn and hit-tested. Rectangles are not checked against the picture when read,
// so drawing must clip whatever they hold. The image path the sheet names is read too, as
// a data file: the data folder is a scratch folder holding a tiny PNG at data/sheet.png.
#include <cctype>
#include <string>

#include <sys/stat.h>

#include "canvas.h"
#include "fuzz_support.h"
#include "paths.h"

static const uint8_t s_tinyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
    0x24, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x08, 0x1b, 0x18, 0x60, 0x0c, 0x00, 0x40, 0x57, 0x06, 0xfb, 0x56, 0x7c, 0xc5, 0xa6, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

namespace
{
// The image path is the sheet's first word. One that leaves the data folder could
// name a device such as /dev/stdin or ../../dev/zero and block or stream without end.
bool imagePathStaysInside(const uint8_t* a_data, size_t a_size)
{
    size_t at = 0;
    while (at < a_size && isspace(a_data[at]))
        ++at;
    size_t end = at;
    while (end < a_size && !isspace(a_data[end]))
        ++end;
    const std::string path(a_data + at, a_data + end);
    return path.empty() || (path[0] != '/' && path.find("..") == std::string::npos);
}

bool makeDataFolder()
{
    FileLayout layout;
    layout.m_dataRoot = fuzzScratchPath("");
    setFileLayout(layout);
    return mkdir(dataPath("data").c_str(), 0700) == 0 &&
           writeFuzzInput(dataPath("data/sheet.png"), s_tinyPng, sizeof(s_tinyPng));
}

// Enough to see every mode and clipping at every edge, small enough to stay fast.
const size_t c_maxSpritesUsed = 16;

void useSprites(const SpriteSheet& a_sheet)
{
    Image target;
    target.m_width = 24;
    target.m_height = 20;
    target.m_pixels.assign(size_t(target.m_width) * target.m_height, 0xff204060u);
    Canvas canvas;
    for (size_t i = 0; i < a_sheet.m_sprites.size() && i < c_maxSpritesUsed; ++i)
    {
        const Sprite& sprite = a_sheet.m_sprites[i];
        for (int mode = 0; mode <= 4; ++mode)
        {
            drawSprite(target, -3, 5, sprite, 200, mode, 1.0f, 1.0f);
            drawSprite(target, 7, -9, sprite, 255, mode, 2.5f, 0.2f);
        }
        drawSprite(target, 2, 2, sprite, 255, 4, 0.0f, 0.0f);
        drawScaledSprite(target, -4, 3, 37, 9, sprite);
        drawScaledSprite(target, 5, -2, 1, 30, sprite);
        canvasAddSprite(canvas, int(i) * 5 - 8, 3, sprite);
        // The animations draw tiles squashed and stretched about their centres.
        canvas.m_items.back().m_mode = int8_t(i % 5);
        canvas.m_items.back().m_scaleX = 1.5f;
        canvas.m_items.back().m_scaleY = 0.5f;
    }
    drawCanvas(target, 1, -1, canvas);
    for (int y = -2; y < 22; y += 3)
        for (int x = -2; x < 26; x += 3)
        {
            canvasHitTest(canvas, x, y);
            canvasHitTestWithAlpha(canvas, x, y);
        }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 64 * 1024)
        return -1;
    if (!imagePathStaysInside(a_data, a_size))
        return -1;
    static bool s_dataReady = makeDataFolder();
    if (!s_dataReady)
        return 0;
    SpriteSheet sheet;
    loadSpriteSheetFromMemory(sheet, reinterpret_cast<const char*>(a_data), a_size, "input");
    for (const Sprite& sprite : sheet.m_sprites)
        if (sprite.m_image != &sheet.m_image)
            __builtin_trap();
    useSprites(sheet);
    return 0;
}
