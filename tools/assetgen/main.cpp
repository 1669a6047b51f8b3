// assetgen: draws every picture and sprite sheet the game loads and writes them into a
// data directory; optionally also renders previews for checking them by eye.
//   assetgen [DATA_DIR] [--contact-sheet FILE.png] [--mock-screens FILE.png]
#include "assetgen.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    std::string dataDir, contactSheet, mockScreens;
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--contact-sheet") && i + 1 < argc)
            contactSheet = argv[++i];
        else if (!strcmp(argv[i], "--mock-screens") && i + 1 < argc)
            mockScreens = argv[++i];
        else if (argv[i][0] != '-' && dataDir.empty())
            dataDir = argv[i];
        else
        {
            printf("usage: assetgen [DATA_DIR] [--contact-sheet FILE.png] [--mock-screens FILE.png]\n");
            return 2;
        }
    }
    if (dataDir.empty() && contactSheet.empty() && mockScreens.empty())
    {
        printf("usage: assetgen [DATA_DIR] [--contact-sheet FILE.png] [--mock-screens FILE.png]\n");
        return 2;
    }

    Font* font = openFont(ASSETGEN_FONT);
    if (!font)
        return 1;
    // The sheets hold pointers into their own images: built in place, never moved.
    Assets assets;
    bool ok = buildAssets(assets, font);
    closeFont(font);
    if (ok && !dataDir.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(dataDir, error);
        ok = writeAssets(assets, dataDir);
    }
    if (ok && !contactSheet.empty())
        ok = writeContactSheet(assets, contactSheet);
    if (ok && !mockScreens.empty())
        ok = writeMockScreens(assets, mockScreens);
    return ok ? 0 : 1;
}
