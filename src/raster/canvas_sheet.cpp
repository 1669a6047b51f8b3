// Sprite sheet files: the path of a PNG image, then one line per sprite holding its left
// column, top row, width and height. Blank lines right after the path are skipped; from the
// first sprite line on, every line, blank ones included, adds one sprite. Numbers a line
// lacks are taken from the sprite before (0 for the first). The image path is a data file
// name ("data/..."), resolved through the file layout like the game's own names.
#include "canvas.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "paths.h"
#include "words.h"

namespace
{
// The scan limit of a word and the piece a line is read in, as a 1024-byte buffer holds them.
const size_t c_maxPiece = 1023;

bool isBlank(char a_c)
{
    return isspace((unsigned char)a_c) != 0;
}
}  // namespace

bool loadSpriteSheetFromMemory(SpriteSheet& a_sheet, const char* a_text, size_t a_size, const char* a_name)
{
    const char* at = a_text;
    const char* const end = a_text + a_size;
    // The image path: one word of at most 1023 characters, the white space around it
    // skipped, so the first sprite comes from the first line that holds anything.
    while (at < end && isBlank(*at))
        ++at;
    const char* const word = at;
    while (at < end && size_t(at - word) < c_maxPiece && !isBlank(*at))
        ++at;
    if (at == word)
    {
        printf("Error reading file %s\n", a_name);
        return false;
    }
    const std::string imagePath(word, at);
    while (at < end && isBlank(*at))
        ++at;
    // A NUL inside the word ends the path there.
    loadPngImage(a_sheet.m_image, dataPath(imagePath.c_str()).c_str());

    Sprite sprite;
    char line[c_maxPiece + 1];
    while (at < end)
    {
        // One line, or a piece of at most 1023 characters of a longer one.
        size_t length = 0;
        while (at < end && length < c_maxPiece)
        {
            line[length++] = *at;
            if (*at++ == '\n')
                break;
        }
        line[length] = '\0';
        sprite.m_image = &a_sheet.m_image;
        // As sscanf's "%u %u %u %u": the fields up to the first that is not there are read.
        const char* read = line;
        if (scanUnsigned(read, sprite.m_x) && scanUnsigned(read, sprite.m_y) && scanUnsigned(read, sprite.m_width))
            scanUnsigned(read, sprite.m_height);
        a_sheet.m_sprites.push_back(sprite);
        printf("next sprite: %u %u %u %u\n", sprite.m_x, sprite.m_y, sprite.m_width, sprite.m_height);
    }
    return true;
}

bool loadSpriteSheet(SpriteSheet& a_sheet, const char* a_path)
{
    FILE* file = fopen(a_path, "r");
    if (!file)
    {
        printf("Error opening file %s\n", a_path);
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return loadSpriteSheetFromMemory(a_sheet, text.data(), text.size(), a_path);
}
