// Raster helpers of the asset generator: colours, layers, conversion into the game's
// straight-alpha pixel words, and a PNG writer whose output depends on the pixels alone.
#include "assetgen.h"

#include <png.h>

#include <cstdio>

// Colours are kept as floats already multiplied by their alpha, so fading, mixing and layering are
// plain arithmetic on the channels. A layer is sized first, then painted and stacked on others
// through compositeLayer. toSoftImage and toHardImage leave that form: they divide the alpha back
// out and round to bytes, and the later helpers work on whole pixel words in place. writePng does
// its encoding and checking in memory and touches the disk last.
Rgba hexColour(uint32_t a_rgb, float a_alpha)
{
    // Half-opaque 0xff8000 becomes red 0.5, green about 0.25, blue 0, alpha 0.5.
    return Rgba{((a_rgb >> 16) & 255) / 255.0f * a_alpha, ((a_rgb >> 8) & 255) / 255.0f * a_alpha,
                (a_rgb & 255) / 255.0f * a_alpha, a_alpha};
}

Rgba mix(const Rgba& a_from, const Rgba& a_to, float a_t)
{
    return Rgba{a_from.r + (a_to.r - a_from.r) * a_t, a_from.g + (a_to.g - a_from.g) * a_t,
                a_from.b + (a_to.b - a_from.b) * a_t, a_from.a + (a_to.a - a_from.a) * a_t};
}

Rgba scaled(const Rgba& a_colour, float a_factor)
{
    // Alpha stays as it is, so a factor above 1 can lift a channel beyond its alpha; toByte clamps
    // that later.
    return Rgba{a_colour.r * a_factor, a_colour.g * a_factor, a_colour.b * a_factor, a_colour.a};
}

Rgba faded(const Rgba& a_colour, float a_opacity)
{
    return Rgba{a_colour.r * a_opacity, a_colour.g * a_opacity, a_colour.b * a_opacity, a_colour.a * a_opacity};
}

Rgba over(const Rgba& a_top, const Rgba& a_bottom)
{
    // Half-opaque white (all channels 0.5) over opaque black gives 0.5 grey with alpha 1.
    float k = 1 - a_top.a;
    return Rgba{a_top.r + a_bottom.r * k, a_top.g + a_bottom.g * k, a_top.b + a_bottom.b * k,
                a_top.a + a_bottom.a * k};
}

void resizeLayer(Layer& a_layer, int a_width, int a_height)
{
    a_layer.m_width = a_width;
    a_layer.m_height = a_height;
    // assign overwrites every element, so a reused layer keeps nothing of its old picture.
    a_layer.m_pixels.assign(size_t(a_width) * a_height, Rgba{});
}

Rgba& layerAt(Layer& a_layer, int a_x, int a_y)
{
    // No bounds check: callers must keep both coordinates inside the layer.
    return a_layer.m_pixels[size_t(a_y) * a_layer.m_width + a_x];
}

const Rgba& layerAt(const Layer& a_layer, int a_x, int a_y)
{
    return a_layer.m_pixels[size_t(a_y) * a_layer.m_width + a_x];
}

void compositeLayer(Layer& a_dst, const Layer& a_src, int a_x, int a_y)
{
    for (int y = 0; y < a_src.m_height; ++y)
        for (int x = 0; x < a_src.m_width; ++x)
        {
            int dx = a_x + x, dy = a_y + y;
            // Source pixels that land outside the destination are dropped, so offsets may be
            // negative, as for tiles hanging over an edge.
            if (dx >= 0 && dy >= 0 && dx < a_dst.m_width && dy < a_dst.m_height)
                layerAt(a_dst, dx, dy) = over(layerAt(a_src, x, y), layerAt(a_dst, dx, dy));
        }
}

static uint8_t toByte(float a_v)
{
    return uint8_t(std::lround(clamp01(a_v) * 255.0f));
}

static uint32_t straightPixel(const Rgba& a_c, uint8_t a_alpha)
{
    // Alpha too faint to survive rounding, such as 0.001, yields the all-zero word, and the
    // division below never sees zero.
    if (a_alpha == 0 || a_c.a <= 0)
        return 0;
    // Red 0.25 at alpha 0.5 is restored to 0.5 and stored as 128.
    float k = 1.0f / a_c.a;
    return pixelVal(a_alpha, toByte(a_c.r * k), toByte(a_c.g * k), toByte(a_c.b * k));
}

static void sizeImage(Image& a_image, int a_width, int a_height)
{
    a_image.m_width = uint32_t(a_width);
    a_image.m_height = uint32_t(a_height);
    a_image.m_pixels.assign(size_t(a_width) * a_height, 0);
}

void toSoftImage(Image& a_image, const Layer& a_layer)
{
    sizeImage(a_image, a_layer.m_width, a_layer.m_height);
    for (size_t i = 0; i < a_layer.m_pixels.size(); ++i)
        a_image.m_pixels[i] = straightPixel(a_layer.m_pixels[i], toByte(a_layer.m_pixels[i].a));
}

void toHardImage(Image& a_image, const Layer& a_layer)
{
    sizeImage(a_image, a_layer.m_width, a_layer.m_height);
    // Each pixel ends up opaque or zero. An edge pixel with alpha 0.6 is still divided by 0.6, so
    // it keeps its full colour instead of a darkened one.
    for (size_t i = 0; i < a_layer.m_pixels.size(); ++i)
        a_image.m_pixels[i] = a_layer.m_pixels[i].a >= 0.5f ? straightPixel(a_layer.m_pixels[i], 255) : 0;
}

// Alpha passes through untouched. a_map must return at most 255, or its result would spill into
// the neighbouring channel.
static uint32_t mapColourBytes(uint32_t a_pixel, uint32_t (*a_map)(uint32_t))
{
    return (a_pixel & 0xff000000u) | a_map(a_pixel & 255) | a_map((a_pixel >> 8) & 255) << 8 |
           a_map((a_pixel >> 16) & 255) << 16;
}

void precompensateMaskBlend(Image& a_image)
{
    // Words with zero alpha are skipped, so empty pixels stay exactly zero; 255 stays put because
    // one more would overflow the byte.
    for (uint32_t& p : a_image.m_pixels)
        if (p >> 24)
            p = mapColourBytes(p, [](uint32_t c) { return c < 255 ? c + 1 : c; });
}

void capColours(Image& a_image)
{
    // Order matters when combined with precompensateMaskBlend: run last, this guarantees no colour
    // byte above 254; run first, a 254 would be raised to 255 again.
    for (uint32_t& p : a_image.m_pixels)
        p = mapColourBytes(p, [](uint32_t c) { return c > 254 ? 254u : c; });
}

// Copies words without blending or clipping, so the source must fit wholly inside the destination
// at the given position.
void pasteImage(Image& a_dst, int a_x, int a_y, const Image& a_src)
{
    for (uint32_t y = 0; y < a_src.m_height; ++y)
        for (uint32_t x = 0; x < a_src.m_width; ++x)
            a_dst.m_pixels[(a_y + y) * a_dst.m_width + a_x + x] = a_src.m_pixels[y * a_src.m_width + x];
}

namespace
{

// libpng delivers the stream in pieces, so each call appends to the vector registered in
// encodePng.
void appendBytes(png_structp a_png, png_bytep a_data, size_t a_length)
{
    auto& out = *static_cast<std::vector<png_byte>*>(png_get_io_ptr(a_png));
    out.insert(out.end(), a_data, a_data + a_length);
}

// Passed explicitly because libpng would otherwise use its default flush, which treats the io
// pointer as a FILE.
void flushNothing(png_structp) {}

bool encodePng(const Image& a_image, int a_filters, std::vector<png_byte>& a_out)
{
    a_out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call jumps back here; a_out may then hold a partial stream, so
    // callers must discard it on false.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &a_out, appendBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, a_filters);
    png_set_IHDR(png, info, a_image.m_width, a_image.m_height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Pixel words are red, green, blue, alpha in memory: exactly an RGBA row.
    for (uint32_t y = 0; y < a_image.m_height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&a_image.m_pixels[size_t(y) * a_image.m_width]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const Image& a_image, const std::string& a_path)
{
    // The smallest under each row filter (one for every row, or libpng's choice per row):
    // which one packs best depends on the picture. A fixed search, so the same pixels still
    // give the same bytes.
    static const int s_filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                                    PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    std::vector<png_byte> best, candidate;
    for (int filters : s_filters)
    {
        if (!encodePng(a_image, filters, candidate))
        {
            printf("cannot encode %s\n", a_path.c_str());
            return false;
        }
        // Strictly smaller, so on a tie the earlier filter wins. The swap hands the old buffer to
        // candidate, which the next encode clears and reuses.
        if (best.empty() || candidate.size() < best.size())
            best.swap(candidate);
    }
    // Read back through the game's own reader: the file must give exactly these pixels.
    Image decoded;
    // Checked before fopen, since "wb" truncates: a failed check leaves an existing file as it
    // was.
    if (!loadPngImageFromMemory(decoded, best.data(), best.size(), a_path.c_str()) ||
        decoded.m_width != a_image.m_width || decoded.m_height != a_image.m_height ||
        decoded.m_pixels != a_image.m_pixels)
    {
        printf("%s would not decode to its own pixels\n", a_path.c_str());
        return false;
    }
    FILE* file = fopen(a_path.c_str(), "wb");
    if (!file)
    {
        printf("cannot write %s\n", a_path.c_str());
        return false;
    }
    const bool written = fwrite(best.data(), 1, best.size(), file) == best.size();
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered data may fail only then.
    return (fclose(file) == 0) && written;
}
