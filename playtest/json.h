// A small JSON reader for playtest's own result files (merge reads shard results back),
// and the string escaping its writers share. Numbers keep their integer value when they
// have one. Limits: no \u escapes beyond the Basic Multilingual Plane pairs, nesting depth
// capped at 64, text only in UTF-8.
#pragma once

#include <cstdint>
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

// Takes one array item; false stops the parse (the reader keeps its own reason).
typedef bool (*JsonItemReader)(const JsonValue& a_item, void* a_context);
// As parseJson, but the items of the top-level object's array member a_streamed go to a_item
// one by one as they are read, and that member is left an empty array: a long list costs
// one item's tree at a time. When a_item stops the parse, false with a_error empty.
bool parseJsonStreaming(const std::string& a_text, const char* a_streamed, JsonItemReader a_item, void* a_context,
                        JsonValue& a_value, std::string& a_error);
// The text as a quoted JSON string.
std::string jsonQuote(const std::string& a_text);
