#include "settings.h"

#include <cstdio>

#include "files.h"
#include "paths.h"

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

// Why a line cannot be used; empty when it sets a_field to a_value, or says nothing.
std::string lineProblem(const std::string& a_line, const SettingsField*& a_field, int& a_value)
{
    const std::string line = trimmed(a_line);
    a_field = nullptr;
    if (line.empty())
        return std::string();
    const size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
    if (key.empty())
        return "ignored, not a key = value line";
    const SettingsField* field = fieldNamed(key);
    if (!field)
        return "ignored, unknown setting \"" + key + "\"";
    if (!parseValue(trimmed(line.substr(equals + 1)), field->m_min, field->m_max, a_value))
        return "ignored, " + std::string(field->m_key) + " takes a whole number from " + std::to_string(field->m_min) +
               " to " + std::to_string(field->m_max);
    a_field = field;
    return std::string();
}

// The lines that cannot be used are said one by one up to this many, then as one count.
const int c_linesSaid = 5;
}  // namespace

int readSettingsText(Settings& a_settings, const std::string& a_bytes, const char* a_name)
{
    int skipped = 0;
    // The line that last set each key, so a key set twice is said.
    int setAt[sizeof(c_fields) / sizeof(c_fields[0])] = {};
    size_t begin = 0;
    for (int number = 1; begin < a_bytes.size(); ++number)
    {
        size_t end = a_bytes.find('\n', begin);
        if (end == std::string::npos)
            end = a_bytes.size();
        const SettingsField* field = nullptr;
        int value = 0;
        std::string problem = lineProblem(a_bytes.substr(begin, end - begin), field, value);
        begin = end + 1;
        if (field)
        {
            int& earlier = setAt[field - c_fields];
            if (earlier > 0)
                problem = std::string(field->m_key) + " set again: this line wins over line " + std::to_string(earlier);
            earlier = number;
            if (field->m_number)
                a_settings.*field->m_number = value;
            else
                a_settings.*field->m_flag = value != 0;
        }
        if (problem.empty())
            continue;
        ++skipped;
        if (a_name && skipped <= c_linesSaid)
            printf("%s:%i: %s\n", a_name, number, problem.c_str());
    }
    if (a_name && skipped > c_linesSaid)
        printf("%s: %i more lines ignored\n", a_name, skipped - c_linesSaid);
    return skipped;
}

bool loadSettings(Settings& a_settings, const std::string& a_path)
{
    // Read only when it is a regular file of a sensible size: a FIFO, a device or a huge
    // file in its place must never hold up the game's start.
    if (fileKind(a_path.c_str()) == FileKind::Missing)
        return false;
    std::string bytes;
    std::string reason;
    if (!readRegularFile(a_path.c_str(), c_recordFileLimit, bytes, reason))
    {
        printf("%s: %s: the settings start from their defaults\n", a_path.c_str(), reason.c_str());
        return false;
    }
    readSettingsText(a_settings, bytes, a_path.c_str());
    return true;
}

std::string settingsBytes(const Settings& a_settings)
{
    std::string bytes;
    for (const SettingsField& field : c_fields)
    {
        const int value = field.m_number ? a_settings.*field.m_number : int(a_settings.*field.m_flag);
        bytes += std::string(field.m_key) + " = " + std::to_string(value) + "\n";
    }
    return bytes;
}

std::string mergedSettingsBytes(const Settings& a_settings, const Settings& a_base, const std::string& a_held)
{
    Settings merged;
    readSettingsText(merged, a_held, nullptr);
    for (const SettingsField& field : c_fields)
    {
        if (field.m_number && a_settings.*field.m_number != a_base.*field.m_number)
            merged.*field.m_number = a_settings.*field.m_number;
        if (field.m_flag && a_settings.*field.m_flag != a_base.*field.m_flag)
            merged.*field.m_flag = a_settings.*field.m_flag;
    }
    return settingsBytes(merged);
}
