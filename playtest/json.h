// A small JSON reader for playtest's own result files (merge reads shard results back),
// and the string escaping its writers share. Numbers keep their integer value when they
// have one. Limits: no \u escapes beyond the Basic Multilingual Plane pairs, nesting depth
// capped at 64, text only in UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct JsonValue
{
    enum Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };
    Kind m_kind = Null;
    bool m_bool = false;
    double m_number = 0.0;
    int64_t m_integer = 0;
    bool m_isInteger = false;
    std::string m_string;
    std::vector<JsonValue> m_items;
    std::vector<std::pair<std::string, JsonValue>> m_members;

    // The member of an object with that name, or null when there is none.
    const JsonValue* find(const char* a_name) const;
};

// Parses the whole text; false with a short reason when it is not one JSON value.
bool parseJson(const std::string& a_text, JsonValue& a_value, std::string& a_error);

// Reads a JSON object one of whose members is a long array, an item at a time, from a
// file through a small buffer or from a text: the members before the array are read whole
// when the reader opens, the ones after it once its last item is read, all into m_object
// (the array itself as an empty one). Only the member's first occurrence at the top level
// streams, the one find() would answer. Errors are parseJson's.
struct JsonReader
{
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    const char* m_start = nullptr;  // of the text in hand, m_offset bytes into the whole
    uint64_t m_offset = 0;
    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    const char* m_streamed = nullptr;
    int m_state = 0;
    int64_t m_items = 0;
    JsonValue m_object;
    std::string m_error;

    JsonReader() = default;
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;
    ~JsonReader();
};

// Opens the reader on a text (which must outlive it) or a file, and reads up to the
// array a_streamed; false with a reason (for a file that cannot be opened, the system's,
// with m_file null).
bool openJsonText(JsonReader& a_reader, const std::string& a_text, const char* a_streamed, std::string& a_error);
bool openJsonFile(JsonReader& a_reader, const std::string& a_path, const char* a_streamed, std::string& a_error);
// The array's next item into a_item, with a_got true; at its end a_got false, once the rest
// of the text is read. False with a reason on malformed text.
bool nextJsonItem(JsonReader& a_reader, JsonValue& a_item, bool& a_got, std::string& a_error);
// The text as a quoted JSON string.
std::string jsonQuote(const std::string& a_text);
