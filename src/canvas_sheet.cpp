// Sprite sheet files: the path of a PNG image, then one line per sprite holding its left
// column, top row, width and height. Blank lines right after the path are skipped; from the
// first sprite line on, every line, blank ones included, adds one sprite. Numbers a line
// lacks are taken from the sprite before (0 for the first). The image path is a data file
// name ("data/..."), resolved through the file layout like the game's own names.
#include "canvas.h"

#include <cstdio>

#include "paths.h"

bool loadSpriteSheet(SpriteSheet& a_sheet, const char* a_path)
{
    FILE* file = fopen(a_path, "r");
    if (!file)
    {
        printf("Error opening file %s\n", a_path);
        return false;
    }
    // The trailing white space of the format skips every blank line after the path, so the
    // first sprite comes from the first line that holds anything.
    char buffer[1024];
    if (fscanf(file, "%1023s\n", buffer) != 1)
    {
        printf("Error reading file %s\n", a_path);
        fclose(file);
        return false;
    }
    loadPngImage(a_sheet.m_image, dataPath(buffer).c_str());

    Sprite sprite;
    while (fgets(buffer, sizeof buffer, file))
    {
        sprite.m_image = &a_sheet.m_image;
        sscanf(buffer, "%u %u %u %u\n", &sprite.m_x, &sprite.m_y, &sprite.m_width, &sprite.m_height);
        a_sheet.m_sprites.push_back(sprite);
        printf("next sprite: %u %u %u %u\n", sprite.m_x, sprite.m_y, sprite.m_width, sprite.m_height);
    }
    fclose(file);
    return true;
}
