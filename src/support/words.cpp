/*
 * Parses words, lines, integers and floats out of text in memory, in two families. The read
 * functions share a Words cursor whose ended and failed flags carry over from one call to the
 * next, so a caller can loop on wordsGood. The scan functions keep no state: they walk a
 * zero-terminated string and move the caller's pointer. Floats are worked out exactly as a ratio
 * of two big integers, which scanMagnitude builds from the digits and nearestFloat divides and
 * rounds once.
 */
#include "words.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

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
        // Ending alone is no failure, since the last word may touch the end of the text; only the
        // next read turns it into one.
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
    // The largest magnitude allowed for this sign. Negating a_min as unsigned avoids signed
    // overflow: INT_MIN gives 2147483648, one more than INT_MAX.
    const unsigned long long limit = negative ? 0ull - static_cast<unsigned long long>(a_min)
                                              : static_cast<unsigned long long>(a_max);
    unsigned long long magnitude = 0;
    bool digits = false, tooLarge = false;
    while (a_words.m_at != a_words.m_end && *a_words.m_at >= '0' && *a_words.m_at <= '9')
    {
        const unsigned digit = unsigned(*a_words.m_at++ - '0');
        digits = true;
        // Asks whether magnitude * 10 + digit would pass the limit, without computing it. With
        // limit 2147483647 and magnitude 214748364, digit 7 compares against 214748364 and fits,
        // while digit 8 compares against 214748363 and does not. Once set it stays set, and the
        // remaining digits are still consumed.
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
    // Negated while unsigned, because the magnitude of LLONG_MIN, 2^63, has no positive long long.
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
    // A word that touches the end is still returned as read, but wordsGood is false from here on.
    a_words.m_ended = a_words.m_at == a_words.m_end;
    a_word.assign(start, a_words.m_at);
    return true;
}

bool readChar(Words& a_words, char& a_char)
{
    if (!skipWhite(a_words))
        return false;
    // Taking the last character does not mark the text ended; the next read finds that out.
    a_char = *a_words.m_at++;
    return true;
}

bool readInt(Words& a_words, int& a_value)
{
    // Seeded with the caller's value, so a read that finds only white space writes the same value
    // back.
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
    // Reached when the previous line's "\n" was the last character: "a\n" yields one line, not a
    // second empty one.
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
    // Works on a copy, so a_at stays put, before the white space, when no digit follows.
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
        // After an overflow the magnitude is no longer meaningful; both callers test the flag and
        // put their own limit in its place.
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
    // Keeps the low 32 bits: 4294967297 becomes 1, and a positive number too long for 64 bits
    // becomes 2^63 - 1 and so -1.
    a_value = int(uint32_t(negative ? 0 - magnitude : magnitude));
    return true;
}

bool scanUnsigned(const char*& a_at, unsigned& a_value)
{
    bool negative = false, overflow = false;
    unsigned long long magnitude = 0;
    if (!scanDecimal(a_at, negative, magnitude, overflow))
        return false;
    // "-1" gives 4294967295. On overflow the sign is ignored.
    a_value = unsigned(overflow ? ULLONG_MAX : negative ? 0 - magnitude : magnitude);
    return true;
}

bool scanLiteral(const char*& a_at, char a_literal)
{
    while (*a_at != '\0' && isWhite(*a_at))
        ++a_at;
    // The white space stays skipped even when the literal is absent. A '\0' literal is refused, as
    // matching it would step past the terminator.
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

namespace
{
// A whole number of any size, for reading floats exactly: 32-bit limbs, the lowest first, no
// zero limb on top (zero has none).
using Big = std::vector<uint32_t>;

void bigMulAdd(Big& a_big, uint32_t a_factor, uint32_t a_add)
{
    // 64 bits are enough: a limb times a factor plus a 32-bit carry stays below 2^64. Zero, having
    // no limbs, becomes a_add, or stays empty when that is 0.
    uint64_t carry = a_add;
    for (uint32_t& limb : a_big)
    {
        carry += uint64_t(limb) * a_factor;
        limb = uint32_t(carry);
        carry >>= 32;
    }
    if (carry != 0)
        a_big.push_back(uint32_t(carry));
}

void bigShiftLeft(Big& a_big, long long a_bits)
{
    // A negative shift does nothing, so callers can pass a shift to one operand and its negation
    // to the other and have just one of them move.
    if (a_big.empty() || a_bits <= 0)
        return;
    a_big.insert(a_big.begin(), size_t(a_bits / 32), 0u);
    const unsigned bits = unsigned(a_bits % 32);
    // Going on with 0 would shift a limb by 32 below, which is undefined.
    if (bits == 0)
        return;
    uint32_t carry = 0;
    for (uint32_t& limb : a_big)
    {
        const uint32_t out = limb >> (32 - bits);
        limb = (limb << bits) | carry;
        carry = out;
    }
    if (carry != 0)
        a_big.push_back(carry);
}

long long bigBits(const Big& a_big)
{
    if (a_big.empty())
        return 0;
    // Counts the lower limbs as full and then the top one's own bits, which relies on the top limb
    // not being zero: 2^32, held as {0, 1}, has 33 bits.
    long long bits = 32 * (long long)(a_big.size() - 1);
    for (uint32_t top = a_big.back(); top != 0; top >>= 1)
        ++bits;
    return bits;
}

int bigCompare(const Big& a_left, const Big& a_right)
{
    // With no zero limb on top, the longer number is the larger.
    if (a_left.size() != a_right.size())
        return a_left.size() < a_right.size() ? -1 : 1;
    for (size_t i = a_left.size(); i-- > 0;)
        if (a_left[i] != a_right[i])
            return a_left[i] < a_right[i] ? -1 : 1;
    return 0;
}

// a_big - a_less, where a_less is not more than a_big.
void bigSubtract(Big& a_big, const Big& a_less)
{
    uint64_t borrow = 0;
    for (size_t i = 0; i < a_big.size(); ++i)
    {
        // 64 bits wide, since a limb of 2^32 - 1 plus a borrow does not fit in 32.
        const uint64_t taken = uint64_t(i < a_less.size() ? a_less[i] : 0) + borrow;
        borrow = a_big[i] < taken ? 1 : 0;
        a_big[i] = uint32_t(a_big[i] - taken);
    }
    while (!a_big.empty() && a_big.back() == 0)
        a_big.pop_back();
}

float floatOfBits(uint32_t a_bits)
{
    float value;
    memcpy(&value, &a_bits, sizeof(value));
    return value;
}

const uint32_t c_infinityBits = 0x7f800000;

// The float nearest a_num / a_den (neither zero), ties to even: 24 bits of quotient at the
// float's own scale (the lowest subnormal's below the normal range), rounded by the remainder.
float nearestFloat(Big a_num, Big a_den)
{
    // For 1/10 the bit lengths are 1 and 4, so scale is -27 and the division becomes 2^27 / 10 =
    // 13421772.8.
    long long scale = bigBits(a_num) - bigBits(a_den) - 24;
    bigShiftLeft(a_num, -scale);
    bigShiftLeft(a_den, scale);
    // The quotient is now above 2^23 and below 2^25; at most 24 bits wanted.
    Big top = a_den;
    bigShiftLeft(top, 24);
    // A quotient of 2^24 or more would need a 25th bit, so the divisor is doubled and scale raised
    // to match.
    if (bigCompare(a_num, top) >= 0)
    {
        bigShiftLeft(a_den, 1);
        ++scale;
    }
    // Floats are never spaced closer than 2^-149, so the scale stops there and the quotient loses
    // leading bits. 2^-150 gives quotient 0 with a remainder of exactly half, and the tie goes to
    // the even 0.
    if (scale < -149)
    {
        bigShiftLeft(a_den, -149 - scale);
        scale = -149;
    }
    uint32_t quotient = 0;
    for (int bit = 23; bit >= 0; --bit)
    {
        // Long division in binary: subtracts the divisor at each bit position where it fits,
        // leaving the remainder in a_num.
        Big part = a_den;
        bigShiftLeft(part, bit);
        if (bigCompare(a_num, part) >= 0)
        {
            bigSubtract(a_num, part);
            quotient |= 1u << bit;
        }
    }
    // Doubling the remainder compares it with half the divisor without a fraction. For 1/10 the
    // remainder 8 doubles to 16, above 10, so 13421772 goes up to 13421773.
    bigShiftLeft(a_num, 1);
    const int half = bigCompare(a_num, a_den);
    if (half > 0 || (half == 0 && (quotient & 1) != 0))
        ++quotient;
    // The exponent field counts from the subnormals' scale; a quotient carried to 2^24 moves
    // into the next exponent by the addition itself.
    const uint64_t bits = (uint64_t(scale + 149) << 23) + quotient;
    // In the normal range the quotient's own bit 23 adds one to the exponent field: 1/10 has 122
    // there, becomes 123, and ends as 0x3dcccccd. Anything at or past infinity's pattern is cut to
    // it, as higher patterns would be NaNs.
    return floatOfBits(bits >= c_infinityBits ? c_infinityBits : uint32_t(bits));
}

int digitOf(char a_c, int a_base)
{
    if (a_c >= '0' && a_c <= '9')
        return a_c - '0';
    const char lower = char(a_c | 0x20);
    if (a_base == 16 && lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

bool startsCaseless(const char* a_at, const char* a_lower)
{
    // The text's terminator becomes a space under | 0x20 and matches no letter, so the loop stops
    // there.
    for (; *a_lower != '\0'; ++a_at, ++a_lower)
        if (char(*a_at | 0x20) != *a_lower)
            return false;
    return true;
}

// Digits kept of a longer mantissa; the rest only say whether they were all zero. A float's
// halfway points need at most 113 significant decimal digits, so no rounding changes.
const int c_keptDigits = 200;
// An exponent's digits beyond this change nothing (every float is long gone).
const long long c_exponentLimit = 1000000000000LL;

// The magnitude strtof reads at a_at (after the sign), which moves past it.
bool scanMagnitude(const char*& a_at, float& a_value)
{
    const char* at = a_at;
    if (startsCaseless(at, "inf"))
    {
        a_at = at + (startsCaseless(at, "infinity") ? 8 : 3);
        a_value = floatOfBits(c_infinityBits);
        return true;
    }
    if (startsCaseless(at, "nan"))
    {
        at += 3;
        if (*at == '(')
        {
            // The parentheses are taken only when closed: of "nan(ab" just "nan" is read.
            const char* close = at + 1;
            while (digitOf(*close, 10) >= 0 || (char(*close | 0x20) >= 'a' && char(*close | 0x20) <= 'z') || *close == '_')
                ++close;
            if (*close == ')')
                at = close + 1;
        }
        a_at = at;
        a_value = floatOfBits(0x7fc00000);
        return true;
    }
    int base = 10;
    // The prefix counts only with a hex digit after it; otherwise "0xg" reads as 0 and leaves
    // "xg". Each test guards the next from looking past the terminator.
    if (at[0] == '0' && char(at[1] | 0x20) == 'x' &&
        (digitOf(at[2], 16) >= 0 || (at[2] == '.' && digitOf(at[3], 16) >= 0)))
    {
        base = 16;
        at += 2;
    }
    // The value is mantissa * base^digitScale * (10 or 2)^exponent.
    Big mantissa;
    long long digitScale = 0;
    int kept = 0;
    bool digits = false, point = false, dropped = false;
    for (;; ++at)
    {
        if (*at == '.' && !point)
        {
            point = true;
            continue;
        }
        const int digit = digitOf(*at, base);
        if (digit < 0)
            break;
        digits = true;
        // Leading zeros add nothing to the mantissa or to kept, but after the point they still
        // move the scale: "0.05" ends as mantissa 5 with digitScale -2.
        if (mantissa.empty() && digit == 0)
            digitScale -= point ? 1 : 0;
        else if (kept < c_keptDigits)
        {
            bigMulAdd(mantissa, uint32_t(base), uint32_t(digit));
            ++kept;
            digitScale -= point ? 1 : 0;
        }
        else
        {
            // A dropped digit before the point still makes the number ten (or sixteen) times
            // larger; one after it changes no scale.
            dropped = dropped || digit != 0;
            digitScale += point ? 0 : 1;
        }
    }
    if (!digits)
        return false;
    if (dropped)
    {
        // Stands for the dropped digits: above the kept ones, below the next kept value.
        bigMulAdd(mantissa, uint32_t(base), 1);
        ++kept;
        --digitScale;
    }
    long long exponent = 0;
    if (char(*at | 0x20) == (base == 10 ? 'e' : 'p'))
    {
        // Looks ahead on its own pointer, so an exponent mark without digits is left unread: "1e+"
        // gives 1 and stops at "e+".
        const char* e = at + 1;
        const bool negative = *e == '-';
        if (*e == '-' || *e == '+')
            ++e;
        if (*e >= '0' && *e <= '9')
        {
            for (; *e >= '0' && *e <= '9'; ++e)
                if (exponent < c_exponentLimit)
                    exponent = exponent * 10 + (*e - '0');
            exponent = negative ? -exponent : exponent;
            at = e;
        }
    }
    a_at = at;
    // Zero is settled here whatever its exponent, because nearestFloat needs both numbers to be
    // nonzero.
    if (mantissa.empty())
    {
        a_value = 0.0f;
        return true;
    }
    Big num = mantissa, den{1};
    if (base == 10)
    {
        // mantissa has kept digits: the value is at least 10^(kept - 1 + power), below 10^(kept + power).
        const long long power = digitScale + exponent;
        // The largest float is below 10^39, and half the smallest is above 10^-46, so values
        // outside are decided at once. This also keeps the loops below short: "1e999999999" never
        // gets to multiply.
        const bool over = kept - 1 + power >= 39;
        if (over || kept + power <= -46)
        {
            a_value = floatOfBits(over ? c_infinityBits : 0);
            return true;
        }
        for (long long i = 0; i < power; ++i)
            bigMulAdd(num, 10, 0);
        for (long long i = 0; i < -power; ++i)
            bigMulAdd(den, 10, 0);
    }
    else
    {
        // Each hex digit is four bits, so the value is at least 2^(bits - 1 + power) and below
        // 2^(bits + power). "0x1p128" has 1 bit and power 128, which is already infinity.
        const long long power = 4 * digitScale + exponent, bits = bigBits(mantissa);
        const bool over = bits - 1 + power >= 128;
        if (over || bits + power <= -151)
        {
            a_value = floatOfBits(over ? c_infinityBits : 0);
            return true;
        }
        bigShiftLeft(num, power);
        bigShiftLeft(den, -power);
    }
    a_value = nearestFloat(num, den);
    return true;
}
}  // namespace

bool scanFloat(const char*& a_at, float& a_value)
{
    const char* at = a_at;
    while (*at != '\0' && isWhite(*at))
        ++at;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+')
        ++at;
    float magnitude = 0.0f;
    if (!scanMagnitude(at, magnitude))
        return false;
    // The sign goes on last, so "-0" gives negative zero.
    a_value = negative ? -magnitude : magnitude;
    a_at = at;
    return true;
}
