// PNG decoding with libpng into 8-bit RGBA pixel words. Every layout is converted with
// libpng's own transformations (palettes and low bit depths expanded, grey widened to RGB,
// transparency keys turned into alpha, opaque alpha added, 16-bit samples scaled to 8,
// interlacing undone); no gamma correction is applied, so 8-bit RGBA files load byte for byte.
// libpng reports errors by longjmp: the two functions that call it hold no object with a
// destructor, and the pixels are decoded into storage owned by the caller's frame. A file is
// read whole and decoded from memory, as bytes handed over by a caller are.
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kMaxPngSide = 16384;
// Pixels a picture may hold in all: 64 MB of pixel words, fifty times the game's largest
// picture, where a small file of long zero runs could otherwise claim a gigabyte.
constexpr uint64_t kMaxPngPixels = 4096 * 4096;
// Deflate cannot expand its input more than about 1032-fold (a 258-byte match coded in two
// bits), so a header that promises more pixel data than its file could hold is a lie that
// would otherwise cost the whole picture's memory before the truncation is noticed.
constexpr uint64_t kMaxInflateRatio = 1032;

struct PngReader
{
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    png_infop m_endInfo = nullptr;
};

// The bytes being decoded and how far libpng has read them.
struct PngBytes
{
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at;
};

void readPngBytes(png_structp a_png, png_bytep a_out, size_t a_length)
{
    PngBytes& bytes = *static_cast<PngBytes*>(png_get_io_ptr(a_png));
    if (a_length > bytes.m_size - bytes.m_at)
        png_error(a_png, "truncated");
    if (a_length > 0)
        memcpy(a_out, bytes.m_data + bytes.m_at, a_length);
    bytes.m_at += a_length;
}

// The failure is reported once, by our caller, so libpng's own messages are silenced.
void pngError(png_structp a_png, png_const_charp)
{
    png_longjmp(a_png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// The fewest bytes of filtered rows a picture of this header decompresses to.
uint64_t leastRowData(png_structp a_png, png_infop a_info)
{
    const uint64_t bitsPerPixel = uint64_t(png_get_channels(a_png, a_info)) * png_get_bit_depth(a_png, a_info);
    const uint64_t rowBytes = (uint64_t(png_get_image_width(a_png, a_info)) * bitsPerPixel + 7) / 8;
    return uint64_t(png_get_image_height(a_png, a_info)) * (rowBytes + 1);
}

// Reads the header, sets up the conversion to 8-bit RGBA and returns the picture's size.
bool readPngHeader(PngReader& a_reader, PngBytes& a_bytes, uint32_t& a_width, uint32_t& a_height)
{
    png_structp png = a_reader.m_png;
    png_infop info = a_reader.m_info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &a_bytes, readPngBytes);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    if (uint64_t(png_get_image_width(png, info)) * png_get_image_height(png, info) > kMaxPngPixels)
        return false;
    if (leastRowData(png, info) > uint64_t(a_bytes.m_size) * kMaxInflateRatio)
        return false;

    const png_byte colorType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    a_width = png_get_image_width(png, info);
    a_height = png_get_image_height(png, info);
    return png_get_rowbytes(png, info) == size_t(a_width) * 4 && png_get_bit_depth(png, info) == 8 &&
           png_get_channels(png, info) == 4;
}

bool readPngRows(PngReader& a_reader, png_bytepp a_rows)
{
    if (setjmp(png_jmpbuf(a_reader.m_png)))
        return false;
    png_read_image(a_reader.m_png, a_rows);
    png_read_end(a_reader.m_png, a_reader.m_endInfo);
    return true;
}

bool decodePng(PngBytes& a_bytes, Image& a_decoded)
{
    PngReader reader;
    reader.m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!reader.m_png)
        return false;
    reader.m_info = png_create_info_struct(reader.m_png);
    reader.m_endInfo = png_create_info_struct(reader.m_png);
    bool ok = false;
    uint32_t width = 0, height = 0;
    if (reader.m_info && reader.m_endInfo && readPngHeader(reader, a_bytes, width, height))
    {
        a_decoded.m_pixels.resize(size_t(width) * height);
        a_decoded.m_width = width;
        a_decoded.m_height = height;
        std::vector<png_bytep> rows(height);
        for (uint32_t i = 0; i < height; ++i)
            rows[i] = reinterpret_cast<png_bytep>(a_decoded.m_pixels.data() + size_t(i) * width);
        ok = readPngRows(reader, rows.data());
    }
    png_destroy_read_struct(&reader.m_png, &reader.m_info, &reader.m_endInfo);
    return ok;
}
}  // namespace

bool loadPngImageFromMemory(Image& a_image, const uint8_t* a_data, size_t a_size, const char* a_name)
{
    PngBytes bytes{a_data, a_size, 0};
    Image decoded;
    if (!decodePng(bytes, decoded))
    {
        printf("Error reading PNG %s\n", a_name);
        return false;
    }
    a_image = std::move(decoded);
    return true;
}

bool loadPngImage(Image& a_image, const char* a_path)
{
    FILE* file = fopen(a_path, "rb");
    if (!file)
    {
        printf("Error opening file %s\n", a_path);
        return false;
    }
    // The size comes from the file itself, never from reading to its end: a device named in
    // a sheet would otherwise be read without end. The storage grows only as bytes arrive,
    // since a folder claims the largest size there is and then yields nothing.
    long fileSize = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        fileSize = ftell(file);
    std::vector<uint8_t> bytes;
    bool read = fileSize >= 0 && fseek(file, 0, SEEK_SET) == 0;
    uint8_t chunk[65536];
    while (read && bytes.size() < size_t(fileSize))
    {
        const size_t got = fread(chunk, 1, std::min(sizeof chunk, size_t(fileSize) - bytes.size()), file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        read = got > 0;
    }
    fclose(file);
    if (!read)
    {
        printf("Error reading PNG %s\n", a_path);
        return false;
    }
    return loadPngImageFromMemory(a_image, bytes.data(), bytes.size(), a_path);
}
