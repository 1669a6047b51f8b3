// The settings file's reading on arbitrary text, and what a write makes of it: the file a
// write leaves must read back with nothing skipped and give the values it was made from.
#include <cstdlib>

#include "fuzz_support.h"
#include "paths.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size)
{
    if (a_size > c_recordFileLimit)
        return -1;
    const std::string held(reinterpret_cast<const char*>(a_data), a_size);
    Settings read;
    readSettingsText(read, held, nullptr);
    // This copy muted and zoomed in since it read the file as the defaults.
    Settings changed;
    changed.m_mute = true;
    changed.m_zoom = 2;
    const std::string written = mergedSettingsBytes(changed, Settings(), held);
    Settings again;
    if (readSettingsText(again, written, nullptr) != 0 || settingsBytes(again) != written)
        abort();
    read.m_mute = true;
    read.m_zoom = 2;
    if (settingsBytes(read) != written)
        abort();
    return 0;
}
