// The word reader against the stream reads it stands in for: every sequence of reads over
// every text gives what std::istringstream gives, read by read (result, value and state).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "words.h"

// Both readers walk the same text side by side and keep their state between reads, so a failed or
// final read also shows in how the later reads of the script behave.
TEST(Words, ReadsAsAStringStreamDoes)
{
    // Besides blanks and signs, these hold the int and long long limits with the values just past
    // them, and bytes above 0x7f, which must count as parts of a word and not as blanks.
    const std::string texts[] = {
        "",
        "   ",
        " \t\n\v\f\r",
        "word",
        "  two words \n",
        "12",
        " -12 +7 -0 0007",
        "+", "-", "+ 5", "--5", "5-", "3+4", "-x",
        "2147483647 -2147483648",
        "2147483648 1",
        "-2147483649 1",
        "9223372036854775807 -9223372036854775808",
        "9223372036854775808",
        "-9223372036854775809 3",
        "99999999999999999999999999999999999999999999",
        "0x1F 12abc 7",
        "highestScore = 1250\nplayerName = Rook\n",
        "line one\n\nline three",
        "\n\n",
        "a\nb\n",
        "caf\xc3\xa9 \xa0x",
        "x 5\n",
    };
    // Each letter is one read, handled by the case of that letter below. Mixed scripts such as
    // "ncin" check that a line read leaves the position right for a char or a number, and the
    // reverse.
    const char* const scripts[] = {"iiii", "llll", "wwww", "cccc", "nnnn", "wiwi", "iwcn", "ncin", "wwiwwi", "cwil"};
    for (const std::string& text : texts)
        for (const char* script : scripts)
        {
            SCOPED_TRACE("text \"" + text + "\", reads " + script);
            std::istringstream stream(text);
            Words words = wordsOf(text);
            for (const char* op = script; *op; ++op)
            {
                SCOPED_TRACE(std::string("read ") + *op);
                bool streamRead = false, ours = false;
                switch (*op)
                {
                case 'i':
                {
                    // The 77 shows whether a failed read stored anything. On "" the stream fails
                    // before converting and 77 stays; on "-x" it stores 0; on "2147483648" it
                    // stores 2147483647 and still fails. The reader must match all three.
                    int expected = 77, got = 77;
                    streamRead = bool(stream >> expected);
                    ours = readInt(words, got);
                    EXPECT_EQ(got, expected);
                    break;
                }
                case 'l':
                {
                    long long expected = 77, got = 77;
                    streamRead = bool(stream >> expected);
                    ours = readLongLong(words, got);
                    EXPECT_EQ(got, expected);
                    break;
                }
                case 'w':
                {
                    // At the end of the text the stream fails while skipping blanks, before it
                    // clears the string, so "old" has to survive in both.
                    std::string expected = "old", got = "old";
                    streamRead = bool(stream >> expected);
                    ours = readWord(words, got);
                    EXPECT_EQ(got, expected);
                    break;
                }
                case 'c':
                {
                    char expected = '?', got = '?';
                    streamRead = bool(stream >> expected);
                    ours = readChar(words, got);
                    EXPECT_EQ(got, expected);
                    break;
                }
                case 'n':
                {
                    std::string expected = "old", got = "old";
                    streamRead = bool(std::getline(stream, expected));
                    ours = readLine(words, got);
                    // A failed getline may have cleared the string or left it alone, depending on
                    // the state before the call, so the contents are compared only after a
                    // success.
                    if (streamRead)
                    {
                        EXPECT_EQ(got, expected);
                    }
                    break;
                }
                }
                EXPECT_EQ(ours, streamRead);
                // Success and state are separate: reading "12" as an int succeeds yet touches the
                // end, so the stream is no longer good and eof is set. The next read then fails.
                EXPECT_EQ(wordsGood(words), stream.good());
                EXPECT_EQ(words.m_ended, stream.eof());
            }
        }
}

// The scanf stand-ins against sscanf itself, over texts of one to four numbers and the
// records file's "KINDS = RECORD" form: the fields stored and their values agree. Values
// that do not fit are compared only where the C library is glibc, whose way they follow.
TEST(Words, ScansAsSscanfDoes)
{
    struct Case
    {
        const char* m_text;
        bool m_fits;
    };
    const Case cases[] = {
        {"", true}, {"   ", true}, {"7", true}, {" 12 34 56 78\n", true}, {"0 0 32 32", true},
        {"+5 -5 +-5 5", true}, {"-", true}, {"+", true}, {"12abc 3", true}, {"1 2 x 4", true},
        {"\t\v\f\r1\n2", true}, {"007 -0", true}, {"4294967295 4294967296", false},
        {"2147483647 2147483648 -2147483648 -2147483649", false},
        {"9223372036854775807 9223372036854775808 -9223372036854775808 -9223372036854775809", false},
        {"18446744073709551615 18446744073709551616 -18446744073709551615 -18446744073709551616", false},
        {"99999999999999999999999999 1", false},
        {"5 = 120", true}, {"5=120", true}, {" 5 =\t120 \r", true}, {"5 = 120 x", true}, {"5 120", true},
        {"5 = ", true}, {"= 5", true}, {"5 = -3", true}, {"5 == 3", true},
    };
#ifdef __GLIBC__
    const bool glibc = true;
#else
    const bool glibc = false;
#endif
    for (const Case& c : cases)
    {
        // The C standard leaves a conversion that does not fit undefined, so these texts have no
        // portable answer to compare with.
        if (!c.m_fits && !glibc)
            continue;
        SCOPED_TRACE(c.m_text);
        // Distinct starting values make a field that was stored in the wrong place, or by a failed
        // scan, stand out from an untouched one.
        unsigned expected[4] = {91, 92, 93, 94}, got[4] = {91, 92, 93, 94};
        const int fields = sscanf(c.m_text, "%u %u %u %u", &expected[0], &expected[1], &expected[2], &expected[3]);
        const char* at = c.m_text;
        int stored = 0;
        // The count is tested first, which keeps got[stored] inside the array. Each successful
        // scan moves at past its number, and the first failure ends the loop as it ends sscanf.
        while (stored < 4 && scanUnsigned(at, got[stored]))
            ++stored;
        // sscanf returns EOF, a negative value, when the text ends before the first conversion, as
        // for "". That counts as no fields here. For "12abc 3" both sides give 1.
        EXPECT_EQ(std::max(fields, 0), stored);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(expected[i], got[i]) << "field " << i;

        int ints[4] = {91, 92, 93, 94}, mine[4] = {91, 92, 93, 94};
        const int intFields = sscanf(c.m_text, "%d %d %d %d", &ints[0], &ints[1], &ints[2], &ints[3]);
        // The signed pass starts again from the head of the text with its own count.
        at = c.m_text;
        stored = 0;
        while (stored < 4 && scanInt(at, mine[stored]))
            ++stored;
        EXPECT_EQ(std::max(intFields, 0), stored);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ints[i], mine[i]) << "field " << i;

        int kinds = 0, record = 0;
        char extra = 0;
        // The trailing %c catches any leftover that is not blank. "5 = 120 x" fills three fields
        // and is refused, "5 = " fills one, and "5=120" fills exactly two, since a space in the
        // format also matches no blanks.
        const bool two = sscanf(c.m_text, "%d = %d %c", &kinds, &record, &extra) == 2;
        int myKinds = 0, myRecord = 0;
        at = c.m_text;
        // The scans share at and must run in this order. The && stops at the first failure, and
        // scanEnd does the work of the %c that must find nothing.
        const bool mineTwo = scanInt(at, myKinds) && scanLiteral(at, '=') && scanInt(at, myRecord) && scanEnd(at);
        EXPECT_EQ(two, mineTwo);
        if (two)
        {
            EXPECT_EQ(std::make_pair(kinds, record), std::make_pair(myKinds, myRecord));
        }
    }
}

namespace
{
// The float reader against strtof on one text: whether a number is read, where the reading
// stops, and the value bit for bit (a NaN by its sign only, its text in parentheses is not
// read); on no number nothing is stored.
bool readsAsStrtof(const std::string& a_text)
{
    // strtof leaves end at the start of the text when it finds no number, which is how the two
    // cases are told apart below.
    char* end = nullptr;
    const float expected = strtof(a_text.c_str(), &end);
    const char* at = a_text.c_str();
    float got = 77.0f;
    const bool read = scanFloat(at, got);
    // Three ways to disagree: only one side found a number, both did but stopped at different
    // places, or the reader moved at although it failed. For "1e+" both must read 1 and stop at
    // the e.
    if (read != (end != a_text.c_str()) || (read && at != end) || (!read && at != a_text.c_str()))
        return false;
    if (!read)
        return got == 77.0f;
    // A NaN never compares equal to itself and its payload may differ, so only the sign is
    // checked.
    if (std::isnan(expected))
        return std::isnan(got) && std::signbit(got) == std::signbit(expected);
    // Comparing bits tells -0 from 0, which == would not.
    uint32_t gotBits = 0, expectedBits = 0;
    memcpy(&gotBits, &got, sizeof(got));
    memcpy(&expectedBits, &expected, sizeof(expected));
    return gotBits == expectedBits;
}

// a_precision fills the * in a_format, so the format must have one, followed by a conversion for a
// double.
std::string printed(const char* a_format, int a_precision, double a_value)
{
    char text[400];
    snprintf(text, sizeof(text), a_format, a_precision, a_value);
    return text;
}
}  // namespace

// Fixed texts for each part of what strtof takes and where it stops, then generated ones:
// floats printed to a few to many digits, the exact halfway points between neighbouring
// floats (where ties go to even) and the doubles just beside them, in decimal and in "%a"
// form, long random digit strings across the whole range, and random junk.
TEST(Words, ReadsFloatsAsStrtofDoes)
{
    // Long runs make the digits alone leave the float range while the exponent brings them back:
    // "1" with 300 zeros and e-300 is 1, and so is "0." with 600 zeros, a 1 and e601.
    const std::string zeros(300, '0'), nines(250, '9');
    // 16777217 lies halfway between the floats 16777216 and 16777218 and goes to the even
    // 16777216; a 1 far behind the point tips it up to 16777218. The three long e-46 texts do the
    // same around half of the smallest float: the exact half and the one below give 0, the one
    // above gives that float.
    const std::string texts[] = {
        "", " ", "\t\n\v\f\r", "0", "-0", "+0", "1", "12.75", " \t\n12.75 ", "-3.5x", "0.1",
        ".5", "5.", ".", "-.", "+.e1", "..5", "1..2", "1.2.3", "1,5", "+-1", "--1", "- 1", "abc", "e5", "-e5",
        "1e", "1e+", "1e-", "1e5", "1E5", "1e+05x", "1e-5.5", "1e5e5", "5.e3", "0e0", "0.0e-999",
        "16777216", "16777217", "16777219", "16777217.000000000000000000000000001", "16777216.9999999999",
        "33554435", "0.333333333333333333333333333", "3.4028235e38", "3.40282347e38", "3.40282356e38",
        "3.40282357e38", "3.4028236e38", "-3.5e38", "1e39", "1e38", "1.17549435e-38", "1.1754942e-38",
        "1e-45", "1.4e-45", "1.5e-45", "7e-46", "7.1e-46", "2.1e-45", "2.2e-45", "1e-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015626e-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015624e-46",
        "1" + zeros + "e-300", "1" + zeros, "0." + zeros + zeros + "1e601", "0." + zeros + "1", nines,
        nines + "e-250", "." + nines + "e-37", "1" + zeros + "." + zeros + "1e-300",
        "00000.0000e99999999999", "1e99999999999999999999", "1e-99999999999999999999",
        "0x1p0", "0X1P-2", "0x1p-149", "0x1p-150", "0x1.8p-150", "0x1.0000001p-150", "0x1.000001p0",
        "0x1.000003p0", "0x1.0000010000000000000000000000001p0", "0X1.FFFFFEP127", "0x1.ffffffp127",
        "0x1p128", "-0x0", "0x.8", "0x8.", "0xA.bCp3", "0x0.0000000000000000000000000000000000001p0",
        "0x", "0xg", "0x.", "0x.p1", "0x1p", "0x1p+", "0x1pz", "0x1e5", "00x1", "0x0p99999999999999",
        "0x" + zeros + "1p-1200",
        "inf", "INF", "-Infinity", "infinit", "infinityx", "in", "+inF5", "nan", "-NaN", "NAN()",
        "nan(123_abC)", "nan(", "nan(1", "nan(a b)", "nanx", "na",
    };
    for (const std::string& text : texts)
        EXPECT_TRUE(readsAsStrtof(text)) << "\"" << text << "\"";

    // The seed is fixed, so a failure comes back on the next run with the same library.
    std::mt19937 random(20241226);
    // 0x7f7fffff is the pattern of the largest finite float, so each draw is finite and not
    // negative. Drawing patterns instead of values spreads them over all exponents, denormals
    // included.
    std::uniform_int_distribution<uint32_t> bits(0, 0x7f7fffff);
    std::uniform_int_distribution<int> precision(1, 12);
    const char* const formats[] = {"%.*g", "%.*e", "%.*a"};
    for (int i = 0; i < 3000; ++i)
    {
        const uint32_t pattern = bits(random);
        float value = 0.0f;
        memcpy(&value, &pattern, sizeof(value));
        for (const char* format : formats)
        {
            const std::string text = printed(format, precision(random), value);
            EXPECT_TRUE(readsAsStrtof(text)) << "\"" << text << "\"";
        }
        // Both arguments are floats, so this steps to the next float and not the next double. The
        // midpoint of the two needs one bit more than a float has, so a double holds it exactly.
        const double next = double(std::nextafter(value, INFINITY));
        const double half = (double(value) + next) / 2;
        // 250 decimals, or 14 hex digits, write these doubles out in full. Fewer could round a
        // neighbour onto the halfway point and lose the case being tested.
        for (const double near : {half, std::nextafter(half, 0.0), std::nextafter(half, INFINITY)})
            for (const std::string& text : {printed("%.*e", 250, near), printed("%.*a", 14, near)})
                EXPECT_TRUE(readsAsStrtof(text)) << "\"" << text << "\"";
    }

    // Up to 40 digits with exponents from -90 to 60 reach past both ends of the float range, so
    // overflow to infinity and underflow to 0 occur as well.
    std::uniform_int_distribution<int> digitCount(1, 40), digit(0, 9), exponent(-90, 60);
    for (int i = 0; i < 3000; ++i)
    {
        std::string text;
        const int count = digitCount(random);
        for (int d = 0; d < count; ++d)
            text += char('0' + digit(random));
        // The position runs from 0 to count, so the point may come first or last, as in ".5" and
        // "5.".
        text.insert(size_t(std::uniform_int_distribution<int>(0, count)(random)), ".");
        text += "e" + std::to_string(exponent(random));
        EXPECT_TRUE(readsAsStrtof(text)) << "\"" << text << "\"";
    }

    // Only characters that mean something to strtof, or nearly do, so that short random texts
    // often begin like a number, an infinity or a NaN and then break off.
    const std::string alphabet = "0123456789.eEpPxX+- \tinfatyINF()_";
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 10);
    for (int i = 0; i < 3000; ++i)
    {
        std::string text;
        // The length may be 0, which gives the empty text, where neither side may find a number.
        for (int n = length(random); n > 0; --n)
            text += alphabet[letter(random)];
        EXPECT_TRUE(readsAsStrtof(text)) << "\"" << text << "\"";
    }
}
