#include "settings.h"

#include <cstdio>
#include <sstream>

#include "files.h"

namespace
{
// One line per key: the key as written in the file and its member; a number has its range,
// a flag is 0 or 1.
struct SettingsField
{
    const char* m_key;
    int Settings::*m_number;
    bool Settings::*m_flag;
    int m_min;
    int m_max;
};

const SettingsField c_fields[] = {
    {"zoom", &Settings::m_zoom, nullptr, 1, c_maxWindowZoom},
    {"fullScreen", nullptr, &Settings::m_fullScreen, 0, 1},
    {"mute", nullptr, &Settings::m_mute, 0, 1},
    {"volume", &Settings::m_volume, nullptr, 1, c_volumeSteps},
    {"fullScreenFill", nullptr, &Settings::m_fullScreenFill, 0, 1},
    {"freshDeal", nullptr, &Settings::m_freshDeal, 0, 1},
    {"tileKinds", &Settings::m_tileKinds, nullptr, c_fewestTileKinds, c_numTileTypes},
    {"scoreFeedback", nullptr, &Settings::m_scoreFeedback, 0, 1},
    {"keepGame", nullptr, &Settings::m_keepGame, 0, 1},
};

std::string trimmed(const std::string& a_text)
{
    const char* const space = " \t\r";
    const size_t first = a_text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return a_text.substr(first, a_text.find_last_not_of(space) - first + 1);
}

// An optional minus and digits only, within [a_min, a_max].
bool parseValue(const std::string& a_text, int a_min, int a_max, int& a_value)
{
    size_t i = a_text.size() > 0 && a_text[0] == '-' ? 1 : 0;
    if (i == a_text.size())
        return false;
    long long value = 0;
    for (; i < a_text.size(); ++i)
    {
        if (a_text[i] < '0' || a_text[i] > '9')
            return false;
        value = value * 10 + (a_text[i] - '0');
        if (value > 1000000000)
            return false;
    }
    if (a_text[0] == '-')
        value = -value;
    if (value < a_min || value > a_max)
        return false;
    a_value = static_cast<int>(value);
    return true;
}

const SettingsField* fieldNamed(const std::string& a_key)
{
    for (const SettingsField& field : c_fields)
        if (a_key == field.m_key)
            return &field;
    return nullptr;
}

// Applies one line; prints why and leaves a_settings alone when it cannot.
void readLine(Settings& a_settings, const std::string& a_line, const std::string& a_path, int a_lineNumber)
{
    const std::string line = trimmed(a_line);
    if (line.empty())
        return;
    const size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
    if (key.empty())
    {
        printf("%s:%i: ignored, not a key = value line\n", a_path.c_str(), a_lineNumber);
        return;
    }
    const SettingsField* field = fieldNamed(key);
    if (!field)
    {
        printf("%s:%i: ignored, unknown setting \"%s\"\n", a_path.c_str(), a_lineNumber, key.c_str());
        return;
    }
    int value = 0;
    if (!parseValue(trimmed(line.substr(equals + 1)), field->m_min, field->m_max, value))
    {
        printf("%s:%i: ignored, %s takes a whole number from %i to %i\n", a_path.c_str(), a_lineNumber,
               field->m_key, field->m_min, field->m_max);
        return;
    }
    if (field->m_number)
        a_settings.*field->m_number = value;
    else
        a_settings.*field->m_flag = value != 0;
}
}  // namespace

bool loadSettings(Settings& a_settings, const std::string& a_path)
{
    // Read whole and only when it is a regular file: a FIFO or device in its place must
    // never hold up the game's start.
    std::string bytes;
    if (!readRegularFile(a_path.c_str(), bytes))
        return false;
    std::istringstream file(bytes);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number)
        readLine(a_settings, line, a_path, number);
    return true;
}

bool saveSettings(const Settings& a_settings, const std::string& a_path)
{
    std::string bytes;
    for (const SettingsField& field : c_fields)
    {
        const int value = field.m_number ? a_settings.*field.m_number : int(a_settings.*field.m_flag);
        bytes += std::string(field.m_key) + " = " + std::to_string(value) + "\n";
    }
    return replaceFile(a_path.c_str(), bytes);
}
