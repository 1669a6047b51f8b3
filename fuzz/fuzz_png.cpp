// loadPngImage on arbitrary bytes: it must never crash, and an image it accepts must hold
// exactly width x height pixels.
#include <cstdio>
#include <cstdlib>

#include "canvas.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > 256 * 1024)
        return -1;
    enterFuzzWorkDir();
    if (!writeFuzzInput("input.png", a_data, a_size))
        return 0;
    Image image;
    if (loadPngImage(image, "input.png") &&
        image.m_pixels.size() != size_t(image.m_width) * image.m_height)
    {
        fprintf(stderr, "image of %ux%u holds %zu pixels\n", image.m_width, image.m_height,
                image.m_pixels.size());
        abort();
    }
    return 0;
}
