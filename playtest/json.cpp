#include "json.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

const int c_maxDepth = 64;

struct Parser
{
    const char* m_p;
    const char* m_end;
    std::string m_error;
    // The top-level member whose array items go to m_item one by one instead of into the tree.
    const char* m_streamed = nullptr;
    JsonItemReader m_item = nullptr;
    void* m_context = nullptr;
    bool m_stopped = false;  // m_item refused an item
};

void skipSpace(Parser& a_p)
{
    while (a_p.m_p < a_p.m_end && (*a_p.m_p == ' ' || *a_p.m_p == '\t' || *a_p.m_p == '\n' || *a_p.m_p == '\r'))
        ++a_p.m_p;
}

bool fail(Parser& a_p, const char* a_what)
{
    if (a_p.m_error.empty())
        a_p.m_error = a_what;
    return false;
}

bool literal(Parser& a_p, const char* a_word)
{
    size_t n = strlen(a_word);
    if (size_t(a_p.m_end - a_p.m_p) < n || memcmp(a_p.m_p, a_word, n) != 0)
        return fail(a_p, "unexpected character");
    a_p.m_p += n;
    return true;
}

void appendUtf8(std::string& a_out, uint32_t a_code)
{
    if (a_code < 0x80)
        a_out += char(a_code);
    else if (a_code < 0x800)
    {
        a_out += char(0xc0 | (a_code >> 6));
        a_out += char(0x80 | (a_code & 0x3f));
    }
    else if (a_code < 0x10000)
    {
        a_out += char(0xe0 | (a_code >> 12));
        a_out += char(0x80 | ((a_code >> 6) & 0x3f));
        a_out += char(0x80 | (a_code & 0x3f));
    }
    else
    {
        a_out += char(0xf0 | (a_code >> 18));
        a_out += char(0x80 | ((a_code >> 12) & 0x3f));
        a_out += char(0x80 | ((a_code >> 6) & 0x3f));
        a_out += char(0x80 | (a_code & 0x3f));
    }
}

bool hex4(Parser& a_p, uint32_t& a_code)
{
    if (a_p.m_end - a_p.m_p < 4)
        return fail(a_p, "short \\u escape");
    a_code = 0;
    for (int i = 0; i < 4; ++i)
    {
        char c = *a_p.m_p++;
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0)
            return fail(a_p, "bad \\u escape");
        a_code = a_code * 16 + uint32_t(digit);
    }
    return true;
}

bool parseString(Parser& a_p, std::string& a_out)
{
    ++a_p.m_p;  // the opening quote
    while (a_p.m_p < a_p.m_end)
    {
        char c = *a_p.m_p++;
        if (c == '"')
            return true;
        if ((unsigned char)c < 0x20)
            return fail(a_p, "control character in string");
        if (c != '\\')
        {
            a_out += c;
            continue;
        }
        if (a_p.m_p >= a_p.m_end)
            break;
        char e = *a_p.m_p++;
        switch (e)
        {
        case '"': a_out += '"'; break;
        case '\\': a_out += '\\'; break;
        case '/': a_out += '/'; break;
        case 'b': a_out += '\b'; break;
        case 'f': a_out += '\f'; break;
        case 'n': a_out += '\n'; break;
        case 'r': a_out += '\r'; break;
        case 't': a_out += '\t'; break;
        case 'u':
        {
            uint32_t code;
            if (!hex4(a_p, code))
                return false;
            if (code >= 0xd800 && code < 0xdc00)
            {
                uint32_t low;
                if (a_p.m_end - a_p.m_p < 2 || a_p.m_p[0] != '\\' || a_p.m_p[1] != 'u')
                    return fail(a_p, "lone surrogate");
                a_p.m_p += 2;
                if (!hex4(a_p, low) || low < 0xdc00 || low >= 0xe000)
                    return fail(a_p, "lone surrogate");
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            }
            appendUtf8(a_out, code);
            break;
        }
        default: return fail(a_p, "bad escape");
        }
    }
    return fail(a_p, "unterminated string");
}

bool parseNumber(Parser& a_p, JsonValue& a_value)
{
    const char* start = a_p.m_p;
    if (a_p.m_p < a_p.m_end && *a_p.m_p == '-')
        ++a_p.m_p;
    bool integral = true;
    bool digits = false;
    while (a_p.m_p < a_p.m_end)
    {
        char c = *a_p.m_p;
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' || c == 'e' || c == 'E' || c == '+' || (c == '-' && a_p.m_p != start))
            integral = false;
        else
            break;
        ++a_p.m_p;
    }
    if (!digits)
        return fail(a_p, "bad number");
    std::string text(start, a_p.m_p);
    char* end = nullptr;
    a_value.m_kind = JsonValue::Number;
    a_value.m_number = strtod(text.c_str(), &end);
    if (*end != '\0')
        return fail(a_p, "bad number");
    if (integral)
    {
        errno = 0;
        a_value.m_integer = strtoll(text.c_str(), nullptr, 10);
        a_value.m_isInteger = errno == 0;
    }
    return true;
}

bool parseValue(Parser& a_p, JsonValue& a_value, int a_depth);

// The items of an array, each handed on as soon as it is read and then dropped.
bool streamArray(Parser& a_p, JsonValue& a_value)
{
    a_value.m_kind = JsonValue::Array;
    ++a_p.m_p;
    skipSpace(a_p);
    if (a_p.m_p < a_p.m_end && *a_p.m_p == ']')
    {
        ++a_p.m_p;
        return true;
    }
    while (true)
    {
        JsonValue item;
        if (!parseValue(a_p, item, 2))
            return false;
        if (!a_p.m_item(item, a_p.m_context))
        {
            a_p.m_stopped = true;
            return fail(a_p, "item refused");
        }
        skipSpace(a_p);
        if (a_p.m_p < a_p.m_end && *a_p.m_p == ',')
        {
            ++a_p.m_p;
            continue;
        }
        if (a_p.m_p < a_p.m_end && *a_p.m_p == ']')
        {
            ++a_p.m_p;
            return true;
        }
        return fail(a_p, "expected ',' or ']'");
    }
}

bool parseValue(Parser& a_p, JsonValue& a_value, int a_depth)
{
    if (a_depth > c_maxDepth)
        return fail(a_p, "nested too deeply");
    skipSpace(a_p);
    if (a_p.m_p >= a_p.m_end)
        return fail(a_p, "unexpected end");
    char c = *a_p.m_p;
    if (c == '{')
    {
        a_value.m_kind = JsonValue::Object;
        ++a_p.m_p;
        skipSpace(a_p);
        if (a_p.m_p < a_p.m_end && *a_p.m_p == '}')
        {
            ++a_p.m_p;
            return true;
        }
        while (true)
        {
            skipSpace(a_p);
            if (a_p.m_p >= a_p.m_end || *a_p.m_p != '"')
                return fail(a_p, "expected a member name");
            std::pair<std::string, JsonValue> member;
            if (!parseString(a_p, member.first))
                return false;
            skipSpace(a_p);
            if (a_p.m_p >= a_p.m_end || *a_p.m_p != ':')
                return fail(a_p, "expected ':'");
            ++a_p.m_p;
            skipSpace(a_p);
            // Only the member's first occurrence streams, the one find() would answer.
            bool stream = a_depth == 0 && a_p.m_streamed && member.first == a_p.m_streamed &&
                          a_p.m_p < a_p.m_end && *a_p.m_p == '[';
            if (stream)
                a_p.m_streamed = nullptr;
            if (!(stream ? streamArray(a_p, member.second) : parseValue(a_p, member.second, a_depth + 1)))
                return false;
            a_value.m_members.push_back(std::move(member));
            skipSpace(a_p);
            if (a_p.m_p < a_p.m_end && *a_p.m_p == ',')
            {
                ++a_p.m_p;
                continue;
            }
            if (a_p.m_p < a_p.m_end && *a_p.m_p == '}')
            {
                ++a_p.m_p;
                return true;
            }
            return fail(a_p, "expected ',' or '}'");
        }
    }
    if (c == '[')
    {
        a_value.m_kind = JsonValue::Array;
        ++a_p.m_p;
        skipSpace(a_p);
        if (a_p.m_p < a_p.m_end && *a_p.m_p == ']')
        {
            ++a_p.m_p;
            return true;
        }
        while (true)
        {
            a_value.m_items.emplace_back();
            if (!parseValue(a_p, a_value.m_items.back(), a_depth + 1))
                return false;
            skipSpace(a_p);
            if (a_p.m_p < a_p.m_end && *a_p.m_p == ',')
            {
                ++a_p.m_p;
                continue;
            }
            if (a_p.m_p < a_p.m_end && *a_p.m_p == ']')
            {
                ++a_p.m_p;
                return true;
            }
            return fail(a_p, "expected ',' or ']'");
        }
    }
    if (c == '"')
    {
        a_value.m_kind = JsonValue::String;
        return parseString(a_p, a_value.m_string);
    }
    if (c == 't' || c == 'f')
    {
        a_value.m_kind = JsonValue::Bool;
        a_value.m_bool = c == 't';
        return literal(a_p, c == 't' ? "true" : "false");
    }
    if (c == 'n')
        return literal(a_p, "null");
    return parseNumber(a_p, a_value);
}

}  // namespace

const JsonValue* JsonValue::find(const char* a_name) const
{
    for (const auto& member : m_members)
        if (member.first == a_name)
            return &member.second;
    return nullptr;
}

bool parseJson(const std::string& a_text, JsonValue& a_value, std::string& a_error)
{
    return parseJsonStreaming(a_text, nullptr, nullptr, nullptr, a_value, a_error);
}

bool parseJsonStreaming(const std::string& a_text, const char* a_streamed, JsonItemReader a_item, void* a_context,
                        JsonValue& a_value, std::string& a_error)
{
    Parser p{a_text.data(), a_text.data() + a_text.size(), {}};
    p.m_streamed = a_item ? a_streamed : nullptr;
    p.m_item = a_item;
    p.m_context = a_context;
    JsonValue value;
    bool ok = parseValue(p, value, 0);
    if (ok)
    {
        skipSpace(p);
        if (p.m_p != p.m_end)
            ok = fail(p, "text after the value");
    }
    if (!ok)
    {
        a_error = p.m_stopped ? std::string() : p.m_error + " at byte " + std::to_string(p.m_p - a_text.data());
        return false;
    }
    a_value = std::move(value);
    return true;
}

std::string jsonQuote(const std::string& a_text)
{
    std::string out = "\"";
    for (unsigned char c : a_text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += char(c);
        }
        else if (c < 0x20)
        {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
        else
            out += char(c);
    }
    return out + "\"";
}
