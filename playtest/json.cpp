/*
 * Reads JSON by recursive descent over a window of bytes, which is either the caller's whole text
 * or a buffer refilled from a file. The parsing functions take bytes through more() and peek(), so
 * a token may straddle two buffers. The first failure is kept in m_error, and settle() adds its
 * byte position for the caller. Opening a reader runs up to the streamed array; nextJsonItem()
 * then gives one item per call and reads the remaining members after the last. jsonQuote() is the
 * writing side and uses no reader.
 */
#include "json.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Bounds the recursion of parseValue, so deep nesting cannot use up the stack. The outermost value
// is at depth 0 and a value at depth 65 is refused.
const int c_maxDepth = 64;
const size_t c_bufferBytes = size_t(1) << 16;

// Held in JsonReader::m_state, whose initial 0 is Members. A good read goes from Members to Done,
// by way of InArray when an array streams; settle() sets Failed.
enum ReaderState
{
    Members,  // before the streamed array
    InArray,
    Done,
    Failed,
};

// Reads on in the file once the buffer is spent; whether a byte came.
bool refill(JsonReader& a_r)
{
    if (!a_r.m_file)
        return false;
    // Counts the spent window before it is replaced, so m_offset plus m_p - m_start stays the
    // position in the whole input. After one full buffer of 65536 bytes, the tenth byte past
    // m_start is at 65546.
    a_r.m_offset += uint64_t(a_r.m_end - a_r.m_start);
    size_t got = fread(a_r.m_buffer.data(), 1, a_r.m_buffer.size(), a_r.m_file);
    a_r.m_start = a_r.m_p = a_r.m_buffer.data();
    a_r.m_end = a_r.m_p + got;
    // A failed read also gives no bytes and would pass for the end of the file, so it is recorded
    // here. That is why parseValue and finish look at m_error before reporting success.
    if (got == 0 && ferror(a_r.m_file) && a_r.m_error.empty())
        a_r.m_error = std::string("read failed (") + strerror(errno) + ")";
    return got > 0;
}

// Whether a byte is in hand.
inline bool more(JsonReader& a_r)
{
    // A refill overwrites the buffer, so no pointer into it may be kept across this call; the
    // parsers copy bytes out instead.
    return a_r.m_p < a_r.m_end || refill(a_r);
}

// The next byte, or -1 at the end.
int peek(JsonReader& a_r)
{
    // The cast keeps a byte of 0xff at 255, distinct from the -1 that means the end.
    return more(a_r) ? (unsigned char)*a_r.m_p : -1;
}

void skipSpace(JsonReader& a_r)
{
    while (more(a_r) && (*a_r.m_p == ' ' || *a_r.m_p == '\t' || *a_r.m_p == '\n' || *a_r.m_p == '\r'))
        ++a_r.m_p;
}

bool fail(JsonReader& a_r, const char* a_what)
{
    // The first reason wins, so a read failure is not covered by the "unexpected end" it leads to.
    if (a_r.m_error.empty())
        a_r.m_error = a_what;
    return false;
}

// Does not look past the word: "truex" matches here and is refused by whoever reads the x next.
bool literal(JsonReader& a_r, const char* a_word)
{
    for (const char* c = a_word; *c; ++c)
    {
        if (peek(a_r) != (unsigned char)*c)
            return fail(a_r, "unexpected character");
        ++a_r.m_p;
    }
    return true;
}

// Example: 0x20ac takes the three-byte branch and gives 0xe2, 0x82, 0xac.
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

// Takes exactly four digits in either case, high digit first: "00e9" gives 14 * 16 + 9 = 233.
bool hex4(JsonReader& a_p, uint32_t& a_code)
{
    a_code = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (!more(a_p))
            return fail(a_p, "short \\u escape");
        char c = *a_p.m_p++;
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0)
            return fail(a_p, "bad \\u escape");
        a_code = a_code * 16 + uint32_t(digit);
    }
    return true;
}

// The caller has already seen the opening quote. Text is appended to a_out, which must therefore
// start empty.
bool parseString(JsonReader& a_p, std::string& a_out)
{
    ++a_p.m_p;  // the opening quote
    while (more(a_p))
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
        // Leaves the loop, so a text ending in a backslash is reported as an unterminated string.
        if (!more(a_p))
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
                if (!literal(a_p, "\\u"))
                    return fail(a_p, "lone surrogate");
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

// Gathers every character that could belong to a number and leaves the exact form to the
// conversion below. Any byte that starts no other kind of value also comes here and fails for want
// of digits.
bool parseNumber(JsonReader& a_p, JsonValue& a_value)
{
    std::string text;
    if (peek(a_p) == '-')
        text += *a_p.m_p++;
    bool integral = true;
    bool digits = false;
    while (more(a_p))
    {
        char c = *a_p.m_p;
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' || c == 'e' || c == 'E' || c == '+' || (c == '-' && !text.empty()))
            integral = false;
        else
            break;
        text += c;
        ++a_p.m_p;
    }
    if (!digits)
        return fail(a_p, "bad number");
    a_value.m_kind = JsonValue::Number;
    // Whole numbers of up to 18 digits, nearly all a result holds, without the C library:
    // both of its conversions round the same value the same way.
    const bool negative = text[0] == '-';
    // Eighteen digits stay below the int64_t limit of about 9.22e18, so the loop cannot overflow.
    // The sign is not counted as a digit.
    if (integral && text.size() - negative <= 18)
    {
        int64_t value = 0;
        for (size_t i = negative; i < text.size(); ++i)
            value = value * 10 + (text[i] - '0');
        a_value.m_integer = negative ? -value : value;
        // An integer has no negative zero, so "-0" keeps its sign only in m_number.
        a_value.m_number = negative && value == 0 ? -0.0 : double(a_value.m_integer);
        a_value.m_isInteger = true;
        return true;
    }
    char* end = nullptr;
    a_value.m_number = strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1-2" and "1.2.3", gathered whole
    // above, are refused here.
    if (*end != '\0')
        return fail(a_p, "bad number");
    if (integral)
    {
        // strtoll reports overflow only through errno, which success does not reset. A whole
        // number too large for int64_t keeps its rounded m_number but is not marked as an integer.
        errno = 0;
        a_value.m_integer = strtoll(text.c_str(), nullptr, 10);
        a_value.m_isInteger = errno == 0;
    }
    return true;
}

// An object's member name and its colon.
bool memberName(JsonReader& a_p, std::string& a_name)
{
    skipSpace(a_p);
    // Also refuses a trailing comma: after {"a":1, a closing brace stands where a quote must be.
    if (peek(a_p) != '"')
        return fail(a_p, "expected a member name");
    if (!parseString(a_p, a_name))
        return false;
    skipSpace(a_p);
    if (peek(a_p) != ':')
        return fail(a_p, "expected ':'");
    ++a_p.m_p;
    skipSpace(a_p);
    return true;
}

// After an item of an object or array: 1 when another follows, 0 at a_close, -1 on anything else.
int afterItem(JsonReader& a_p, char a_close)
{
    skipSpace(a_p);
    const int c = peek(a_p);
    if (c == ',' || c == a_close)
    {
        ++a_p.m_p;
        return c == ',' ? 1 : 0;
    }
    fail(a_p, a_close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
    return -1;
}

// Past an opening bracket: whether the closing one follows at once.
bool emptyAfterOpening(JsonReader& a_p, char a_close)
{
    ++a_p.m_p;
    skipSpace(a_p);
    // When the bracket does not follow, only space has been skipped and the first item is still
    // unread.
    if (peek(a_p) != a_close)
        return false;
    ++a_p.m_p;
    return true;
}

// Expects a fresh a_value: members, items and string text are added to what is there, and null
// leaves the value as it finds it.
bool parseValue(JsonReader& a_p, JsonValue& a_value, int a_depth)
{
    if (a_depth > c_maxDepth)
        return fail(a_p, "nested too deeply");
    skipSpace(a_p);
    const int c = peek(a_p);
    if (c < 0)
        return fail(a_p, "unexpected end");
    if (c == '{' || c == '[')
    {
        const bool object = c == '{';
        const char close = object ? '}' : ']';
        a_value.m_kind = object ? JsonValue::Object : JsonValue::Array;
        if (emptyAfterOpening(a_p, close))
            return true;
        for (int next = 1; next > 0; next = afterItem(a_p, close))
        {
            if (object)
            {
                // Parsed in place to save a copy. The reference from back() holds because the
                // nested call grows only the child's own lists.
                a_value.m_members.emplace_back();
                if (!memberName(a_p, a_value.m_members.back().first) ||
                    !parseValue(a_p, a_value.m_members.back().second, a_depth + 1))
                    return false;
            }
            else
            {
                a_value.m_items.emplace_back();
                if (!parseValue(a_p, a_value.m_items.back(), a_depth + 1))
                    return false;
            }
        }
        // The loop ends alike at the closing bracket and on an error from afterItem, so m_error
        // tells the two apart.
        return a_p.m_error.empty();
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

// The end of the text: nothing but space after the value.
bool finish(JsonReader& a_p)
{
    skipSpace(a_p);
    if (more(a_p))
        return fail(a_p, "text after the value");
    a_p.m_state = Done;
    return a_p.m_error.empty();
}

// The top-level object's members up to the streamed array, or to the object's end.
bool readMembers(JsonReader& a_p)
{
    for (int next = 1; next > 0; next = afterItem(a_p, '}'))
    {
        std::pair<std::string, JsonValue> member;
        if (!memberName(a_p, member.first))
            return false;
        // A member of this name that is not an array is read whole like the others.
        if (a_p.m_streamed && member.first == a_p.m_streamed && peek(a_p) == '[')
        {
            // Cleared so that a later member with the same name is read whole and cannot start a
            // second stream.
            a_p.m_streamed = nullptr;
            member.second.m_kind = JsonValue::Array;
            a_p.m_object.m_members.push_back(std::move(member));
            ++a_p.m_p;
            a_p.m_state = InArray;
            return true;
        }
        if (!parseValue(a_p, member.second, 1))
            return false;
        a_p.m_object.m_members.push_back(std::move(member));
    }
    return a_p.m_error.empty() && finish(a_p);
}

// a_ok, with the reason and where it was found on failure.
bool settle(JsonReader& a_p, bool a_ok, std::string& a_error)
{
    if (a_ok)
        return true;
    a_p.m_state = Failed;
    a_error = (a_p.m_error.empty() ? std::string("malformed") : a_p.m_error) + " at byte " +
              std::to_string(a_p.m_offset + uint64_t(a_p.m_p - a_p.m_start));
    return false;
}

bool openJson(JsonReader& a_p, const char* a_streamed, std::string& a_error)
{
    a_p.m_streamed = a_streamed;
    a_p.m_state = Members;
    skipSpace(a_p);
    bool ok;
    // Only an object can stream. Anything else is read whole at once, and nextJsonItem then
    // reports the end straight away.
    if (a_streamed && peek(a_p) == '{')
    {
        a_p.m_object.m_kind = JsonValue::Object;
        ok = emptyAfterOpening(a_p, '}') ? finish(a_p) : readMembers(a_p);
    }
    else
        ok = parseValue(a_p, a_p.m_object, 0) && finish(a_p);
    return settle(a_p, ok, a_error);
}

}  // namespace

const JsonValue* JsonValue::find(const char* a_name) const
{
    // With duplicate names the first one wins. A value that is not an object has no members and
    // gives null.
    for (const auto& member : m_members)
        if (member.first == a_name)
            return &member.second;
    return nullptr;
}

JsonReader::~JsonReader()
{
    if (m_file)
        fclose(m_file);
}

bool parseJson(const std::string& a_text, JsonValue& a_value, std::string& a_error)
{
    JsonReader reader;
    if (!openJsonText(reader, a_text, nullptr, a_error))
        return false;
    // Moved only after success, so a_value is unchanged when the text is malformed.
    a_value = std::move(reader.m_object);
    return true;
}

bool openJsonText(JsonReader& a_reader, const std::string& a_text, const char* a_streamed, std::string& a_error)
{
    // The window is the caller's text itself, without a copy, and with no file set refill() treats
    // its end as the end of input.
    a_reader.m_start = a_reader.m_p = a_text.data();
    a_reader.m_end = a_text.data() + a_text.size();
    return openJson(a_reader, a_streamed, a_error);
}

bool openJsonFile(JsonReader& a_reader, const std::string& a_path, const char* a_streamed, std::string& a_error)
{
    a_reader.m_file = fopen(a_path.c_str(), "rb");
    if (!a_reader.m_file)
    {
        a_error = strerror(errno);
        return false;
    }
    a_reader.m_buffer.resize(c_bufferBytes);
    // An empty window makes the first more() fill the buffer.
    a_reader.m_start = a_reader.m_p = a_reader.m_end = a_reader.m_buffer.data();
    return openJson(a_reader, a_streamed, a_error);
}

bool nextJsonItem(JsonReader& a_reader, JsonValue& a_item, bool& a_got, std::string& a_error)
{
    a_got = false;
    if (a_reader.m_state == Failed)
    {
        a_error = "read on after a failure";
        return false;
    }
    if (a_reader.m_state != InArray)
        return true;
    JsonReader& p = a_reader;
    skipSpace(p);
    int next = 1;
    // An immediate closing bracket is accepted only before the first item; later ones must go
    // through afterItem, so [1,] is refused.
    if (p.m_items == 0 && peek(p) == ']')
    {
        ++p.m_p;
        next = 0;
    }
    else if (p.m_items > 0)
        next = afterItem(p, ']');
    if (next < 0)
        return settle(p, false, a_error);
    if (next == 0)
    {
        // The members after the array, and the end of the object.
        next = afterItem(p, '}');
        // A closing brace leads to finish() and a comma to the remaining members; anything else
        // fails with the reason afterItem recorded.
        return settle(p, next == 0 ? finish(p) : next > 0 && readMembers(p), a_error);
    }
    // Clears what the caller's last item left, because parseValue adds to the value it is given.
    a_item = JsonValue();
    // The object is depth 0 and the array 1, so an item gets the same nesting limit as in a text
    // read whole.
    if (!parseValue(p, a_item, 2))
        return settle(p, false, a_error);
    ++p.m_items;
    a_got = true;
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
