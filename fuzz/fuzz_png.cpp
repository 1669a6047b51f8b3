// loadPngImage on arbitrary bytes: it must never crash, and an image it accepts must hold
// exactly width x height pixels.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <zlib.h>

#include "canvas.h"

namespace
{
uint32_t readBigEndian(const uint8_t* a_bytes)
{
    return uint32_t(a_bytes[0]) << 24 | uint32_t(a_bytes[1]) << 16 | uint32_t(a_bytes[2]) << 8 | a_bytes[3];
}

// Most mutations of a PNG break a chunk's CRC, and libpng stops at that chunk. Repairing the
// CRCs lets the same mutation reach the header checks, the transformations and the decoder.
// Returns false when every CRC was already right.
bool repairChunkCrcs(std::vector<uint8_t>& a_png)
{
    bool repaired = false;
    size_t at = 8;
    while (at + 12 <= a_png.size())
    {
        const uint32_t length = readBigEndian(&a_png[at]);
        if (length > a_png.size() - at - 12)
            break;
        uint8_t* crc = &a_png[at + 8 + length];
        const uint32_t expected = uint32_t(crc32(0, &a_png[at + 4], uInt(length + 4)));
        if (readBigEndian(crc) != expected)
        {
            crc[0] = uint8_t(expected >> 24);
            crc[1] = uint8_t(expected >> 16);
            crc[2] = uint8_t(expected >> 8);
            crc[3] = uint8_t(expected);
            repaired = true;
        }
        at += 12 + size_t(length);
    }
    return repaired;
}

void loadAndCheck(const uint8_t* a_data, size_t a_size)
{
    Image image;
    if (loadPngImageFromMemory(image, a_data, a_size, "input") &&
        image.m_pixels.size() != size_t(image.m_width) * image.m_height)
    {
        fprintf(stderr, "image of %ux%u holds %zu pixels\n", image.m_width, image.m_height,
                image.m_pixels.size());
        abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 256 * 1024)
        return -1;
    loadAndCheck(a_data, a_size);
    std::vector<uint8_t> repaired(a_data, a_data + a_size);
    if (repairChunkCrcs(repaired))
        loadAndCheck(repaired.data(), repaired.size());
    return 0;
}
