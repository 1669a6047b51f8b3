#include "words.h"

#include <climits>
#include <cstdint>

namespace
{

bool isWhite(char a_c)
{
    return a_c == ' ' || (a_c >= '\t' && a_c <= '\r');
}

// What every read starts with: false, failing, after an end or a failure.
bool mayRead(Words& a_words)
{
    if (a_words.m_ended || a_words.m_failed)
    {
        a_words.m_failed = true;
        return false;
    }
    return true;
}

// Skips white space; false, ended and failed, when nothing else is left.
bool skipWhite(Words& a_words)
{
    if (!mayRead(a_words))
        return false;
    while (a_words.m_at != a_words.m_end && isWhite(*a_words.m_at))
        ++a_words.m_at;
    if (a_words.m_at == a_words.m_end)
    {
        a_words.m_ended = a_words.m_failed = true;
        return false;
    }
    return true;
}

bool readInteger(Words& a_words, long long a_min, long long a_max, long long& a_value)
{
    if (!skipWhite(a_words))
        return false;
    const bool negative = *a_words.m_at == '-';
    if (negative || *a_words.m_at == '+')
        ++a_words.m_at;
    const unsigned long long limit = negative ? 0ull - static_cast<unsigned long long>(a_min)
                                              : static_cast<unsigned long long>(a_max);
    unsigned long long magnitude = 0;
    bool digits = false, tooLarge = false;
    while (a_words.m_at != a_words.m_end && *a_words.m_at >= '0' && *a_words.m_at <= '9')
    {
        const unsigned digit = unsigned(*a_words.m_at++ - '0');
        digits = true;
        tooLarge = tooLarge || magnitude > (limit - digit) / 10;
        if (!tooLarge)
            magnitude = magnitude * 10 + digit;
    }
    a_words.m_ended = a_words.m_at == a_words.m_end;
    if (!digits || tooLarge)
    {
        a_words.m_failed = true;
        a_value = !digits ? 0 : negative ? a_min : a_max;
        return false;
    }
    a_value = negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
    return true;
}

}  // namespace

Words wordsOf(const char* a_data, size_t a_size)
{
    Words words;
    words.m_at = a_data;
    words.m_end = a_data + a_size;
    return words;
}

Words wordsOf(const std::string& a_text)
{
    return wordsOf(a_text.data(), a_text.size());
}

bool wordsGood(const Words& a_words)
{
    return !a_words.m_ended && !a_words.m_failed;
}

bool readWord(Words& a_words, std::string& a_word)
{
    if (!skipWhite(a_words))
        return false;
    const char* start = a_words.m_at;
    while (a_words.m_at != a_words.m_end && !isWhite(*a_words.m_at))
        ++a_words.m_at;
    a_words.m_ended = a_words.m_at == a_words.m_end;
    a_word.assign(start, a_words.m_at);
    return true;
}

bool readChar(Words& a_words, char& a_char)
{
    if (!skipWhite(a_words))
        return false;
    a_char = *a_words.m_at++;
    return true;
}

bool readInt(Words& a_words, int& a_value)
{
    long long value = a_value;
    const bool read = readInteger(a_words, INT_MIN, INT_MAX, value);
    a_value = int(value);
    return read;
}

bool readLongLong(Words& a_words, long long& a_value)
{
    return readInteger(a_words, LLONG_MIN, LLONG_MAX, a_value);
}

bool readLine(Words& a_words, std::string& a_line)
{
    if (!mayRead(a_words))
        return false;
    if (a_words.m_at == a_words.m_end)
    {
        a_words.m_ended = a_words.m_failed = true;
        return false;
    }
    const char* start = a_words.m_at;
    while (a_words.m_at != a_words.m_end && *a_words.m_at != '\n')
        ++a_words.m_at;
    a_line.assign(start, a_words.m_at);
    if (a_words.m_at == a_words.m_end)
        a_words.m_ended = true;
    else
        ++a_words.m_at;
    return true;
}

namespace
{
// The sign and the magnitude of a number, its magnitude saturated at 2^64 - 1 (a_overflow).
bool scanDecimal(const char*& a_at, bool& a_negative, unsigned long long& a_magnitude, bool& a_overflow)
{
    const char* at = a_at;
    while (*at != '\0' && isWhite(*at))
        ++at;
    a_negative = *at == '-';
    if (*at == '-' || *at == '+')
        ++at;
    if (*at < '0' || *at > '9')
        return false;
    a_magnitude = 0;
    a_overflow = false;
    for (; *at >= '0' && *at <= '9'; ++at)
    {
        const unsigned digit = unsigned(*at - '0');
        if (a_magnitude > (ULLONG_MAX - digit) / 10)
            a_overflow = true;
        else
            a_magnitude = a_magnitude * 10 + digit;
    }
    a_at = at;
    return true;
}
}  // namespace

bool scanInt(const char*& a_at, int& a_value)
{
    bool negative = false, overflow = false;
    unsigned long long magnitude = 0;
    if (!scanDecimal(a_at, negative, magnitude, overflow))
        return false;
    const unsigned long long limit = negative ? 1ULL << 63 : (1ULL << 63) - 1;
    if (overflow || magnitude > limit)
        magnitude = limit;
    a_value = int(uint32_t(negative ? 0 - magnitude : magnitude));
    return true;
}

bool scanUnsigned(const char*& a_at, unsigned& a_value)
{
    bool negative = false, overflow = false;
    unsigned long long magnitude = 0;
    if (!scanDecimal(a_at, negative, magnitude, overflow))
        return false;
    a_value = unsigned(overflow ? ULLONG_MAX : negative ? 0 - magnitude : magnitude);
    return true;
}

bool scanLiteral(const char*& a_at, char a_literal)
{
    while (*a_at != '\0' && isWhite(*a_at))
        ++a_at;
    if (*a_at != a_literal || a_literal == '\0')
        return false;
    ++a_at;
    return true;
}

bool scanEnd(const char*& a_at)
{
    while (*a_at != '\0' && isWhite(*a_at))
        ++a_at;
    return *a_at == '\0';
}
