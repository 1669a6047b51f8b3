// Loading pictures and sprite sheets. The PNG files are written here with libpng in every
// colour type, bit depth and interlacing, so each layout's conversion to RGBA is checked
// against the picture it was made from; damaged files must fail without touching the image.
#include "canvas.h"
#include "image_fixture.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <random>
#include <string>

namespace
{
// The four helpers take a pixel word apart with red in the lowest byte and alpha in the highest,
// the order pixelVal packs.
uint32_t red(uint32_t a_p) { return a_p & 255; }
uint32_t green(uint32_t a_p) { return (a_p >> 8) & 255; }
uint32_t blue(uint32_t a_p) { return (a_p >> 16) & 255; }
uint32_t alpha(uint32_t a_p) { return a_p >> 24; }

// One way of storing a picture in a PNG. The colour type and depth are handed to libpng as they
// stand, so only pairs the format permits may be used.
struct Layout
{
    int colorType;
    int bitDepth;
    bool interlaced;
};

std::string describe(const Layout& a_layout)
{
    return "colour type " + std::to_string(a_layout.colorType) + ", depth " + std::to_string(a_layout.bitDepth) +
           (a_layout.interlaced ? ", interlaced" : "");
}

// Every colour type with every bit depth PNG allows for it, plain and interlaced.
std::vector<Layout> everyLayout()
{
    // Depths below 8 occur only for grey and palette pictures, which have one sample per pixel.
    // The bit packing in writePng relies on that. The 15 pairs, each plain and interlaced, make 30
    // layouts.
    const std::pair<int, std::vector<int>> depths[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},      {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB, {8, 16}},                {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
    };
    std::vector<Layout> layouts;
    for (const auto& [type, bits] : depths)
        for (int depth : bits)
            for (bool interlaced : {false, true})
                layouts.push_back({type, depth, interlaced});
    return layouts;
}

// Everything encodePng needs, as plain values and borrowed pointers. It owns nothing: the vectors
// and the key colour behind the pointers belong to writePng and must outlive the call.
struct PngWriteJob
{
    uint32_t width, height;
    Layout layout;
    png_colorp palette;
    int paletteSize;
    // One alpha per palette entry, in the same order as the palette, so paletteSize serves as the
    // count of both.
    png_bytep paletteAlpha;
    png_color_16p key;  // transparent colour of a layout without alpha, or null
    png_bytepp rows;
};

// The part that libpng may leave by longjmp: nothing with a destructor lives here.
bool encodePng(png_structp a_png, png_infop a_info, FILE* a_file, const PngWriteJob& a_job)
{
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // It has to come before the first libpng call that may fail, or the jump would have no valid
    // target.
    if (setjmp(png_jmpbuf(a_png)))
        return false;
    png_init_io(a_png, a_file);
    png_set_IHDR(a_png, a_info, a_job.width, a_job.height, a_job.layout.bitDepth, a_job.layout.colorType,
                 a_job.layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (a_job.layout.colorType == PNG_COLOR_TYPE_PALETTE)
    {
        // The palette and the transparency entries must be set before png_write_info, which writes
        // the chunks that precede the pixels.
        png_set_PLTE(a_png, a_info, a_job.palette, a_job.paletteSize);
        png_set_tRNS(a_png, a_info, a_job.paletteAlpha, a_job.paletteSize, nullptr);
    }
    else if (a_job.key)
        png_set_tRNS(a_png, a_info, nullptr, 0, a_job.key);
    png_write_info(a_png, a_info);
    // The rows are handed over complete even for an interlaced layout; png_write_image makes the
    // passes over them itself.
    png_write_image(a_png, a_job.rows);
    png_write_end(a_png, nullptr);
    return true;
}

// Writes a_picture (8-bit RGBA) as a PNG of the given layout. The picture must be exactly
// representable: grey levels on the depth's scale, one colour key for transparency in the
// layouts without alpha, few enough colours for a palette.
void writePng(const std::string& a_path, const Image& a_picture, const Layout& a_layout)
{
    const int type = a_layout.colorType, depth = a_layout.bitDepth;
    const uint32_t maxSample = (1u << depth) - 1;
    // The palette type carries the colour bit, so it does not count as grey, and it lacks the
    // alpha bit, so withAlpha is false for it. Its transparency goes through the palette's own
    // alphas instead.
    const bool grey = !(type & PNG_COLOR_MASK_COLOR), withAlpha = type & PNG_COLOR_MASK_ALPHA;

    std::vector<uint32_t> palette;
    bool keyed = false;
    uint32_t key = 0;
    for (uint32_t p : a_picture.m_pixels)
    {
        if (grey)
        {
            // A fatal assertion leaves writePng only. The caller carries on, so a picture that
            // does not fit shows up here first and then as a failed load.
            ASSERT_TRUE(red(p) == green(p) && green(p) == blue(p)) << "not grey";
        }
        if (type == PNG_COLOR_TYPE_PALETTE)
        {
            // Entries are kept in order of first appearance and without duplicates. A pixel's
            // position in this list later becomes its sample. Pixels that differ only in alpha get
            // separate entries.
            if (std::find(palette.begin(), palette.end(), p) == palette.end())
                palette.push_back(p);
        }
        else if (!withAlpha && alpha(p) != 255)
        {
            ASSERT_EQ(alpha(p), 0u) << "only a colour key can make a pixel transparent";
            ASSERT_TRUE(!keyed || key == p) << "one colour key only";
            keyed = true;
            key = p;
        }
    }
    // This needs a second pass, because an opaque pixel may come before the transparent one that
    // sets the key. A colour key works on colour alone, so an opaque pixel of the same colour
    // would turn transparent when read.
    for (uint32_t p : a_picture.m_pixels)
    {
        ASSERT_TRUE(!keyed || alpha(p) == 0 || (p & 0xFFFFFF) != (key & 0xFFFFFF)) << "the key colour is also opaque";
    }
    // A sample of this depth can number 2 to the power of depth entries, for instance 4 at depth
    // 2. For the other colour types the list is empty and the check passes.
    ASSERT_LE(palette.size(), size_t(1) << depth);

    // One sample of a channel, scaled from 8 bits to the depth (exactly, or the picture is wrong).
    const auto sample = [&](uint32_t a_value) {
        // Multiplying by 257 repeats the byte, so 0xAB becomes 0xABAB and 255 becomes 65535, the
        // full 16-bit range. Keeping the high byte gives the level back exactly.
        if (depth == 16)
            return a_value * 257;
        // At depth 4 the largest sample is 15, so level 17 becomes 1 with no remainder, while
        // level 18 would leave one. The check does not stop the function, because a fatal one
        // cannot be used in a lambda that returns a value.
        EXPECT_EQ(a_value * maxSample % 255, 0u) << "level " << a_value << " not on the " << depth << "-bit scale";
        return a_value * maxSample / 255;
    };

    std::vector<std::vector<uint32_t>> samples(a_picture.m_height);
    for (uint32_t y = 0; y < a_picture.m_height; ++y)
        for (uint32_t x = 0; x < a_picture.m_width; ++x)
        {
            const uint32_t p = a_picture.m_pixels[y * a_picture.m_width + x];
            std::vector<uint32_t>& row = samples[y];
            // A palette sample is an index, so it is stored as it is; scaling it like a level
            // would point at the wrong entry.
            if (type == PNG_COLOR_TYPE_PALETTE)
                row.push_back(uint32_t(std::find(palette.begin(), palette.end(), p) - palette.begin()));
            else if (grey)
                row.push_back(sample(red(p)));
            else
                for (uint32_t c : {red(p), green(p), blue(p)})
                    row.push_back(sample(c));
            // Alpha follows the colour samples of its pixel, which is the order PNG stores them in
            // for both layouts with alpha.
            if (withAlpha)
                row.push_back(sample(alpha(p)));
        }

    std::vector<std::vector<png_byte>> bytes;
    for (const std::vector<uint32_t>& row : samples)
    {
        std::vector<png_byte> packed;
        if (depth == 16)
            for (uint32_t s : row)
            {
                // PNG stores 16-bit samples with the high byte first, whatever the processor's own
                // order is.
                packed.push_back(png_byte(s >> 8));
                packed.push_back(png_byte(s));
            }
        else
        {
            const int perByte = 8 / depth;
            // Rounds up, so a row that does not fill its last byte still gets one: 9 samples of 1
            // bit need 2 bytes. Each row starts on a new byte, and the unused low bits stay 0.
            packed.assign((row.size() + perByte - 1) / perByte, 0);
            // The leftmost pixel goes into the highest bits. At depth 2, sample 0 is shifted by 6,
            // sample 1 by 4 and sample 3 by 0. At depth 8 the shift is always 0 and each sample
            // fills a byte.
            for (size_t i = 0; i < row.size(); ++i)
                packed[i / perByte] |= png_byte(row[i] << (8 - depth * (1 + int(i % perByte))));
        }
        bytes.push_back(packed);
    }

    FILE* file = fopen(a_path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Pointers into the packed rows, so bytes must not change from here until the file is written.
    std::vector<png_bytep> rows;
    for (std::vector<png_byte>& row : bytes)
        rows.push_back(row.data());
    std::vector<png_color> plte;
    std::vector<png_byte> trans;
    for (uint32_t p : palette)
    {
        plte.push_back({png_byte(red(p)), png_byte(green(p)), png_byte(blue(p))});
        trans.push_back(png_byte(alpha(p)));
    }
    // All the fields are filled, and libpng uses the grey or the colour ones as the layout
    // requires. Without a key the value is 0, which lies on every scale, and the job gets a null
    // pointer instead.
    png_color_16 keyColour = {};
    keyColour.gray = png_uint_16(sample(red(key)));
    keyColour.red = png_uint_16(sample(red(key)));
    keyColour.green = png_uint_16(sample(green(key)));
    keyColour.blue = png_uint_16(sample(blue(key)));
    const PngWriteJob job{a_picture.m_width, a_picture.m_height, a_layout,   plte.data(), int(plte.size()),
                          trans.data(),      keyed ? &keyColour : nullptr, rows.data()};
    const bool written = encodePng(png, info, file, job);
    // Cleaning up comes before the final assertion, so a failed write does not leave the file open
    // or the libpng structures allocated.
    png_destroy_write_struct(&png, &info);
    fclose(file);
    ASSERT_TRUE(written) << "libpng could not write " << describe(a_layout);
}

// Two colours every layout can hold: opaque black, and white made transparent.
Image twoColourPicture()
{
    // A width of 9 is no multiple of 8, so at the depths below 8 each row ends in a partly filled
    // byte, and a reader that ignores row padding goes wrong.
    Image picture = makeImage(9, 7);
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            picture.m_pixels[y * 9 + x] = (x + 2 * y) % 3 == 0 ? 0x00FFFFFFu : 0xFF000000u;
    return picture;
}

// As many different values as the layout can hold, so scaling and ordering faults show.
Image richPicture(const Layout& a_layout)
{
    const uint32_t width = 13, height = 9;
    Image picture = makeImage(width, height);
    const int type = a_layout.colorType, depth = a_layout.bitDepth;
    // A 16-bit layout is limited to 256 levels because the picture itself holds 8 bits per
    // channel; writePng widens them.
    const uint32_t levels = depth == 16 ? 256 : 1u << depth;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t i = x * 5 + y * 3;
            uint32_t p;
            if (type == PNG_COLOR_TYPE_GRAY)
            {
                // Spreads the levels evenly from 0 to 255. At depth 2 they are 0, 85, 170 and 255,
                // each of which the sample scaling in writePng turns back into a whole number.
                const uint32_t level = (i % levels) * 255 / (levels - 1);
                p = pixelVal(255, uint8_t(level), uint8_t(level), uint8_t(level));
            }
            else if (type == PNG_COLOR_TYPE_GRAY_ALPHA)
                p = pixelVal(uint8_t(i * 29), uint8_t(i * 37), uint8_t(i * 37), uint8_t(i * 37));
            else if (type == PNG_COLOR_TYPE_PALETTE)
            {
                // Limits the number of colours to what the palette can hold. The alpha of 255 -
                // entry differs for each entry, so no two of them can merge into one.
                const uint32_t entry = i % std::min(levels, 200u);
                p = pixelVal(uint8_t(entry * 53), uint8_t(entry * 7), uint8_t(entry * 101), uint8_t(255 - entry));
            }
            else
                p = pixelVal(type == PNG_COLOR_TYPE_RGB ? 255 : uint8_t(i * 29), uint8_t(i * 7), uint8_t(i * 61),
                             uint8_t(i * 113));
            picture.m_pixels[y * width + x] = p;
        }
    return picture;
}

// A valid small PNG, as bytes, for damaging.
std::string validPngBytes()
{
    // The file goes into the current folder, so the calling test must already have its
    // TempWorkDir.
    writePng("valid.png", richPicture({PNG_COLOR_TYPE_RGB_ALPHA, 8, false}), {PNG_COLOR_TYPE_RGB_ALPHA, 8, false});
    return readFile("valid.png");
}

// A small picture with four different values, built once. Tests load over a copy of it, so a
// loader that changes the size or a pixel before failing is noticed.
const Image& previousContents()
{
    static const Image s_previous = [] {
        Image image = makeImage(2, 2);
        image.m_pixels = {1, 2, 3, 4};
        return image;
    }();
    return s_previous;
}

// Requires the message for a file that opens but cannot be decoded, and nothing else on standard
// output. A path that does not exist prints a different message and would fail here.
void expectRefused(const std::string& a_path, const std::string& a_what)
{
    Image image = previousContents();
    // Starts as true so that the false expected below can only come from the loader's result.
    bool ok = true;
    const std::string output = captureStdout([&] { ok = loadPngImage(image, a_path.c_str()); });
    EXPECT_FALSE(ok) << a_what;
    EXPECT_EQ(output, "Error reading PNG " + a_path + "\n") << a_what;
    EXPECT_EQ(image.m_width, 2u) << a_what;
    EXPECT_EQ(image.m_height, 2u) << a_what;
    EXPECT_EQ(image.m_pixels, previousContents().m_pixels) << a_what;
}
}  // namespace

TEST(LoadPngImage, EveryLayoutGivesTheSameRgbaPixels)
{
    TempWorkDir dir;
    const Image picture = twoColourPicture();
    for (const Layout& layout : everyLayout())
    {
        writePng("two.png", picture, layout);
        Image loaded;
        ASSERT_TRUE(loadPngImage(loaded, "two.png")) << describe(layout);
        EXPECT_EQ(loaded.m_width, 9u);
        EXPECT_EQ(loaded.m_height, 7u);
        EXPECT_EQ(loaded.m_pixels, picture.m_pixels) << describe(layout);
    }
}

TEST(LoadPngImage, EveryLayoutKeepsItsValues)
{
    TempWorkDir dir;
    for (const Layout& layout : everyLayout())
    {
        const Image picture = richPicture(layout);
        writePng("rich.png", picture, layout);
        Image loaded;
        ASSERT_TRUE(loadPngImage(loaded, "rich.png")) << describe(layout);
        EXPECT_EQ(loaded.m_width, picture.m_width);
        EXPECT_EQ(loaded.m_height, picture.m_height);
        EXPECT_EQ(loaded.m_pixels, picture.m_pixels) << describe(layout);
    }
}

TEST(LoadPngImage, ReplacesAllThreeFields)
{
    TempWorkDir dir;
    // The picture is 3 x 2 and the image loaded into is 2 x 2 beforehand, so width, height and
    // pixel count each have to come from the file.
    Image picture = makeImage(3, 2, 0xFF00FF00);
    picture.m_pixels[0] = pixelVal(255, 255, 0, 0);
    writePng("red.png", picture, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false});
    Image image = previousContents();
    EXPECT_TRUE(loadPngImage(image, "red.png"));
    EXPECT_EQ(image.m_width, 3u);
    EXPECT_EQ(image.m_height, 2u);
    ASSERT_EQ(image.m_pixels.size(), 6u);
    EXPECT_EQ(red(image.m_pixels[0]), 255u);
    EXPECT_EQ(green(image.m_pixels[0]), 0u);
    EXPECT_EQ(blue(image.m_pixels[0]), 0u);
    EXPECT_EQ(alpha(image.m_pixels[0]), 255u);
}

TEST(LoadPngImage, MissingFileIsReportedAndLeavesTheImage)
{
    TempWorkDir dir;
    Image image = previousContents();
    bool ok = true;
    EXPECT_EQ(captureStdout([&] { ok = loadPngImage(image, "data/none.png"); }),
              "Error opening file data/none.png\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(image.m_pixels, previousContents().m_pixels);
    EXPECT_EQ(image.m_width, 2u);
}

// A folder opens like a file and claims the largest size there is, then yields nothing.
TEST(LoadPngImage, FolderIsRefused)
{
    TempWorkDir dir;
    ASSERT_EQ(mkdir("folder.png", 0700), 0);
    expectRefused("folder.png", "a folder");
}

TEST(LoadPngImage, TruncatedFilesAreRefused)
{
    TempWorkDir dir;
    const std::string bytes = validPngBytes();
    // Covers each length from an empty file to one that lacks just its last byte, so a picture
    // whose pixels are complete but whose end is cut off must be refused too.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        writeFile("cut.png", bytes.substr(0, length));
        expectRefused("cut.png", "cut to " + std::to_string(length) + " bytes");
    }
}

TEST(LoadPngImage, DamagedAndForeignFilesAreRefused)
{
    TempWorkDir dir;
    const std::string bytes = validPngBytes();
    std::mt19937 rng(31);
    std::vector<std::pair<std::string, std::string>> files = {
        {"text", "this is not a picture\n"},
        {"signature only", bytes.substr(0, 8)},
        {"signature then noise", bytes.substr(0, 8) + std::string(200, '\x5a')},
    };
    for (int round = 0; round < 20; ++round)
    {
        std::string noise(rng() % 300, '\0');
        for (char& c : noise)
            c = char(rng());
        files.push_back({"random bytes " + std::to_string(round), noise});
    }
    // Every single byte after the signature changed: a broken CRC, header or compressed stream.
    for (size_t at = 8; at < bytes.size(); ++at)
    {
        std::string damaged = bytes;
        // XOR with a non-zero value always changes the byte, so none of these files is identical
        // to the valid one.
        damaged[at] = char(damaged[at] ^ 0x41);
        files.push_back({"byte " + std::to_string(at) + " changed", damaged});
    }
    for (const auto& [what, contents] : files)
    {
        writeFile("bad.png", contents);
        Image image = previousContents();
        bool ok = true;
        const std::string output = captureStdout([&] { ok = loadPngImage(image, "bad.png"); });
        if (ok)
        {
            // Some bytes (ancillary chunks' CRCs are only warned about) may still decode: the image
            // must then be whole.
            EXPECT_EQ(image.m_pixels.size(), size_t(image.m_width) * image.m_height) << what;
            continue;
        }
        EXPECT_EQ(output, "Error reading PNG bad.png\n") << what;
        EXPECT_EQ(image.m_pixels, previousContents().m_pixels) << what;
        EXPECT_EQ(image.m_width, 2u) << what;
    }
}

TEST(LoadPngImage, RefusesPicturesAbove16384PixelsASideOr4096x4096InAll)
{
    TempWorkDir dir;
    struct Case
    {
        uint32_t width, height;
        bool loads;
    };
    // 16384 x 1024 is exactly 4096 * 4096 = 16777216 pixels and still loads; one more row goes
    // over. The single-row and single-column cases stay far below that total, so they test the
    // side limit alone.
    const Case cases[] = {{16384, 1, true},     {1, 16384, true},      {16385, 1, false},
                          {1, 16385, false},    {16384, 1024, true},   {16384, 1025, false}};
    for (const Case& c : cases)
    {
        // One-bit grey keeps the files small: the largest accepted case is 2 MiB of samples before
        // compression, though it loads as 64 MiB of pixels.
        writePng("big.png", makeImage(c.width, c.height, 0xFF000000), {PNG_COLOR_TYPE_GRAY, 1, false});
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        if (!c.loads)
        {
            expectRefused("big.png", what);
            continue;
        }
        Image image;
        EXPECT_TRUE(loadPngImage(image, "big.png")) << what;
        EXPECT_EQ(image.m_pixels.size(), size_t(c.width) * c.height) << what;
    }
}

// Bytes handed over in memory decode exactly as the same bytes read from a file: same
// result, same pixels, same message under the given name, the image untouched on failure.
TEST(LoadPngImage, FromMemoryAsFromTheFile)
{
    TempWorkDir dir;
    std::vector<std::pair<std::string, std::string>> files;
    for (const Layout& layout : everyLayout())
    {
        writePng("layout.png", richPicture(layout), layout);
        files.push_back({describe(layout), readFile("layout.png")});
    }
    const std::string bytes = validPngBytes();
    // Cuts at telling places: nothing at all, the 8-byte signature alone, the signature with the
    // 25-byte header chunk, half the file, and all but the last byte.
    for (size_t length : {size_t(0), size_t(8), size_t(33), bytes.size() / 2, bytes.size() - 1})
        files.push_back({"cut to " + std::to_string(length), bytes.substr(0, length)});
    files.push_back({"header promising too much", readFile(sourcePath("tests/fixtures/hardening/huge-header.png"))});
    for (const auto& [what, contents] : files)
    {
        ASSERT_TRUE(writeFile("same.png", contents));
        Image fromFile = previousContents();
        Image fromMemory = previousContents();
        bool fileOk = false, memoryOk = false;
        const std::string fileOutput = captureStdout([&] { fileOk = loadPngImage(fromFile, "same.png"); });
        const std::string memoryOutput = captureStdout([&] {
            memoryOk = loadPngImageFromMemory(fromMemory, reinterpret_cast<const uint8_t*>(contents.data()),
                                              contents.size(), "same.png");
        });
        EXPECT_EQ(memoryOk, fileOk) << what;
        // The name given with the bytes is the path of the file, so the messages can be compared
        // as whole strings.
        EXPECT_EQ(memoryOutput, fileOutput) << what;
        EXPECT_EQ(fromMemory.m_width, fromFile.m_width) << what;
        EXPECT_EQ(fromMemory.m_height, fromFile.m_height) << what;
        EXPECT_EQ(fromMemory.m_pixels, fromFile.m_pixels) << what;
    }
    Image image = previousContents();
    // A null pointer with size 0 must give the ordinary read error, with the given name in the
    // message.
    EXPECT_EQ(captureStdout([&] { EXPECT_FALSE(loadPngImageFromMemory(image, nullptr, 0, "nothing")); }),
              "Error reading PNG nothing\n");
    EXPECT_EQ(image.m_pixels, previousContents().m_pixels);
}

// A header may not promise more pixel data than its file can inflate to: refused before
// the picture's memory is taken. A picture that really compresses that well still loads.
TEST(LoadPngImage, HeaderPromisingMoreThanTheFileHoldsIsRefused)
{
    TempWorkDir dir;
    ASSERT_TRUE(writeFile("huge.png", readFile(sourcePath("tests/fixtures/hardening/huge-header.png"))));
    expectRefused("huge.png", "16384 x 16384 header in 69 bytes");
#if !defined(__SANITIZE_ADDRESS__)
    // Under a 256 MiB address-space limit, taking the promised 1 GiB would abort the child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The limit is set in the child alone, so the test process keeps its own. It is a quarter
        // of the 16384 * 16384 * 4 bytes that the header promises.
        const rlimit limit{256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &limit);
        Image image;
        // The exit code is 0 only if the loader printed something, meaning it came back and
        // reported the file. _exit ends the child at once, without running the rest of the tests
        // or the parent's exit handlers a second time.
        _exit(captureStdout([&] { loadPngImage(image, "huge.png"); }).empty() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that was aborted ends by a signal, so WIFEXITED is false and the test fails, as it
    // does for exit code 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the loader took the promised memory";
#endif

    // The counterpart: 2048 x 2048 equal pixels are 16 MiB of data that deflate shrinks to a tiny
    // part. A limit on the promised size set too tight would refuse this valid file.
    writePng("uniform.png", makeImage(2048, 2048, 0), {PNG_COLOR_TYPE_RGB_ALPHA, 8, false});
    Image image;
    EXPECT_TRUE(loadPngImage(image, "uniform.png"));
    EXPECT_EQ(image.m_pixels.size(), size_t(2048) * 2048);
}

namespace
{
struct SheetSprite
{
    uint32_t x, y, w, h;
};

void expectSprites(const SpriteSheet& a_sheet, const std::vector<SheetSprite>& a_expected, const std::string& a_what)
{
    // The count is checked fatally, since the loop below indexes the sheet's sprites by the
    // expected count.
    ASSERT_EQ(a_sheet.m_sprites.size(), a_expected.size()) << a_what;
    for (size_t i = 0; i < a_expected.size(); ++i)
    {
        const Sprite& s = a_sheet.m_sprites[i];
        // Compares addresses, not contents: each sprite has to refer to the image member of this
        // very sheet.
        EXPECT_EQ(s.m_image, &a_sheet.m_image) << a_what << ", sprite " << i;
        EXPECT_EQ(s.m_x, a_expected[i].x) << a_what << ", sprite " << i;
        EXPECT_EQ(s.m_y, a_expected[i].y) << a_what << ", sprite " << i;
        EXPECT_EQ(s.m_width, a_expected[i].w) << a_what << ", sprite " << i;
        EXPECT_EQ(s.m_height, a_expected[i].h) << a_what << ", sprite " << i;
    }
}

// The loader prints one such line for each sprite it reads, so comparing the whole output checks
// both the order and the absence of further messages.
std::string nextSpriteLines(const std::vector<SheetSprite>& a_sprites)
{
    std::string lines;
    for (const SheetSprite& s : a_sprites)
        lines += "next sprite: " + std::to_string(s.x) + " " + std::to_string(s.y) + " " + std::to_string(s.w) +
                 " " + std::to_string(s.h) + "\n";
    return lines;
}
}  // namespace

TEST(LoadSpriteSheet, LineFormat)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<SheetSprite> sprites;
    };
    const std::string longPiece = "1 2 3 4" + std::string(1016, ' ');  // exactly 1023 characters
    const Case cases[] = {
        {"only the image path", "sheet.png\n", {}},
        {"only the image path, no line break", "sheet.png", {}},
        {"a blank line repeats the sprite before", "sheet.png\n0 0 32 32\n\n32 0 32 32\n",
         {{0, 0, 32, 32}, {0, 0, 32, 32}, {32, 0, 32, 32}}},
        {"blank lines after the path add nothing", "  sheet.png \n\n\n  \n1 2 3 4\n", {{1, 2, 3, 4}}},
        {"words after the fourth number are ignored", "sheet.png\n64 32 16 8 tile 9 9\n", {{64, 32, 16, 8}}},
        {"short lines keep the fields they lack", "sheet.png\n1 2 3 4\n5 6\n7\nx 8\n",
         {{1, 2, 3, 4}, {5, 6, 3, 4}, {7, 6, 3, 4}, {7, 6, 3, 4}}},
        {"a short first line fills with zero", "sheet.png\n7 8\n", {{7, 8, 0, 0}}},
        {"the last line needs no line break", "sheet.png\n1 1 1 1\n2 2 2 2", {{1, 1, 1, 1}, {2, 2, 2, 2}}},
        {"a blank last line counts", "sheet.png\n1 1 1 1\n\n", {{1, 1, 1, 1}, {1, 1, 1, 1}}},
        {"a long line is read in pieces of 1023 characters", "sheet.png\n" + longPiece + "9 9 9 9\n",
         {{1, 2, 3, 4}, {9, 9, 9, 9}}},
    };
    TempWorkDir dir;
    // The picture is only 4 x 4 while some cases list sprites of 32 x 32. They are expected as
    // written, so loading does not fit rectangles to the picture.
    writePng("sheet.png", makeImage(4, 4, 0xFF0000FF), {PNG_COLOR_TYPE_RGB_ALPHA, 8, false});
    for (const Case& c : cases)
    {
        writeFile("sheet.txt", c.text);
        SpriteSheet sheet;
        bool ok = false;
        const std::string output = captureStdout([&] { ok = loadSpriteSheet(sheet, "sheet.txt"); });
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(output, nextSpriteLines(c.sprites)) << c.what;
        EXPECT_EQ(sheet.m_image.m_width, 4u) << c.what;
        expectSprites(sheet, c.sprites, c.what);

        SpriteSheet fromMemory;
        ok = false;
        EXPECT_EQ(captureStdout([&] {
                      // Only the sheet's text comes from memory. The picture it names is still the
                      // file in the working folder, so it has to be there for this half as well.
                      ok = loadSpriteSheetFromMemory(fromMemory, c.text.data(), c.text.size(), "sheet.txt");
                  }),
                  output)
            << c.what << ", from memory";
        EXPECT_TRUE(ok) << c.what << ", from memory";
        EXPECT_EQ(fromMemory.m_image.m_width, 4u) << c.what << ", from memory";
        expectSprites(fromMemory, c.sprites, std::string(c.what) + ", from memory");
    }
}

TEST(LoadSpriteSheet, TwoSheetsIntoOne)
{
    TempWorkDir dir;
    writePng("first.png", makeImage(2, 2, 0xFF0000FF), {PNG_COLOR_TYPE_RGB_ALPHA, 8, false});
    writePng("second.png", makeImage(5, 3, 0xFFFF0000), {PNG_COLOR_TYPE_RGB_ALPHA, 8, false});
    writeFile("first.txt", "first.png\n0 0 1 1\n1 0 1 1\n");
    writeFile("second.txt", "second.png\n2 2 3 1\n");
    SpriteSheet sheet;
    const std::string output = captureStdout([&] {
        EXPECT_TRUE(loadSpriteSheet(sheet, "first.txt"));
        EXPECT_TRUE(loadSpriteSheet(sheet, "second.txt"));
    });
    EXPECT_EQ(output, nextSpriteLines({{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 2, 3, 1}}));
    // Loading again appends sprites but replaces the image. The first sheet's sprites stay in the
    // list and now refer to the second picture, because all of them point at the same member.
    expectSprites(sheet, {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 2, 3, 1}}, "two sheets");
    EXPECT_EQ(sheet.m_image.m_width, 5u);
    EXPECT_EQ(sheet.m_image.m_pixels, std::vector<uint32_t>(15, 0xFFFF0000));
}

TEST(LoadSpriteSheet, Failures)
{
    struct Case
    {
        const char* what;
        const char* text;  // null: no sheet file at all
        // Tells whether the sheet's text could be read. A picture that fails to load leaves the
        // result true, with the error only printed.
        bool ok;
        std::string output;
        size_t sprites;
    };
    // The last case names the sheet's own text file as its picture. That file exists, so it gets
    // past opening and fails in decoding, which gives the other message.
    const Case cases[] = {
        {"no sheet file", nullptr, false, "Error opening file sheet.txt\n", 0},
        {"empty sheet file", "", false, "Error reading file sheet.txt\n", 0},
        {"only white space", " \n\t\n\n", false, "Error reading file sheet.txt\n", 0},
        {"missing image: sprites are read anyway", "none.png\n1 2 3 4\n", true,
         "Error opening file none.png\nnext sprite: 1 2 3 4\n", 1},
        {"not a PNG: sprites are read anyway", "sheet.txt\n1 2 3 4\n", true,
         "Error reading PNG sheet.txt\nnext sprite: 1 2 3 4\n", 1},
    };
    for (const Case& c : cases)
    {
        // Each case gets a folder of its own, so a sheet written for one case cannot be found by
        // another.
        TempWorkDir dir;
        if (c.text)
            writeFile("sheet.txt", c.text);
        SpriteSheet sheet;
        // Starts as the opposite of the expected result, so the check passes only if the call
        // delivers it.
        bool ok = !c.ok;
        EXPECT_EQ(captureStdout([&] { ok = loadSpriteSheet(sheet, "sheet.txt"); }), c.output) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(sheet.m_sprites.size(), c.sprites) << c.what;
        EXPECT_TRUE(sheet.m_image.m_pixels.empty()) << c.what;
        EXPECT_EQ(sheet.m_image.m_width, 0u) << c.what;
        if (c.text)
        {
            SpriteSheet fromMemory;
            ok = !c.ok;
            EXPECT_EQ(captureStdout([&] {
                          ok = loadSpriteSheetFromMemory(fromMemory, c.text, strlen(c.text), "sheet.txt");
                      }),
                      c.output)
                << c.what << ", from memory";
            EXPECT_EQ(ok, c.ok) << c.what << ", from memory";
            EXPECT_EQ(fromMemory.m_sprites.size(), c.sprites) << c.what << ", from memory";
        }

        // Sprites of an image that did not load draw nothing.
        Image dst = makeImage(8, 8, 0x11111111);
        for (const Sprite& sprite : sheet.m_sprites)
            drawSprite(dst, 0, 0, sprite, 255, 2, 1.0f, 1.0f);
        EXPECT_EQ(dst.m_pixels, std::vector<uint32_t>(64, 0x11111111)) << c.what;
    }
}

TEST(LoadSpriteSheet, ImagePathIsCutAt1023Characters)
{
    TempWorkDir dir;
    // The path is one word of 1500 characters. The first 1023 are taken as the path and the other
    // 477 are left in the text.
    const std::string path(1500, 'p');
    writeFile("sheet.txt", path + "\n1 2 3 4\n");
    SpriteSheet sheet;
    const std::string output = captureStdout([&] { EXPECT_TRUE(loadSpriteSheet(sheet, "sheet.txt")); });
    // Only the first line is compared, as the sprite lines follow it. The leftover letters hold no
    // number and no sprite came before them, so they give 0 0 0 0 ahead of 1 2 3 4.
    EXPECT_EQ(output.substr(0, output.find('\n') + 1), "Error opening file " + path.substr(0, 1023) + "\n");
    // The rest of the word is the first line after the cut, a sprite line without numbers.
    expectSprites(sheet, {{0, 0, 0, 0}, {1, 2, 3, 4}}, "long path");
}
