// Small images for the raster tests: a filled picture, and one whose every pixel names its
// own column and row, so that a misplaced pixel shows where it came from.
#pragma once

#include "canvas.h"

#include <cstddef>
#include <cstdint>

inline Image makeImage(uint32_t a_width, uint32_t a_height, uint32_t a_fill = 0)
{
    Image image;
    image.m_width = a_width;
    image.m_height = a_height;
    image.m_pixels.assign(size_t(a_width) * a_height, a_fill);
    return image;
}

// Red is the column and green the row (each modulo 256), blue 7, alpha opaque.
inline Image makeCoordinateImage(uint32_t a_width, uint32_t a_height)
{
    Image image = makeImage(a_width, a_height);
    for (uint32_t y = 0; y < a_height; ++y)
        for (uint32_t x = 0; x < a_width; ++x)
            image.m_pixels[y * a_width + x] = pixelVal(255, uint8_t(x), uint8_t(y), 7);
    return image;
}
