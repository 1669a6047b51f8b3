// loadSpriteSheet on arbitrary sheet text. The image path the sheet names is read too;
// a PNG the corpus provides lies at data/sheet.png beside the sheet.
#include <cctype>
#include <string>

#include "canvas.h"
#include "fuzz_support.h"

static const uint8_t s_tinyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
    0x24, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x08, 0x1b, 0x18, 0x60, 0x0c, 0x00, 0x40, 0x57, 0x06, 0xfb, 0x56, 0x7c, 0xc5, 0xa6, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

namespace
{
// The image path is the sheet's first word. One that leaves the working directory could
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 64 * 1024)
        return -1;
    if (!imagePathStaysInside(a_data, a_size))
        return -1;
    enterFuzzWorkDir();
    static bool s_pngWritten = writeFuzzInput("data/sheet.png", s_tinyPng, sizeof(s_tinyPng));
    (void)s_pngWritten;
    if (!writeFuzzInput("input.txt", a_data, a_size))
        return 0;
    SpriteSheet sheet;
    loadSpriteSheet(sheet, "input.txt");
    for (const Sprite& sprite : sheet.m_sprites)
        if (sprite.m_image != &sheet.m_image)
            __builtin_trap();
    return 0;
}
