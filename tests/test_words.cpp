// The word reader against the stream reads it stands in for: every sequence of reads over
// every text gives what std::istringstream gives, read by read (result, value and state).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>
#include <string>

#include "words.h"

TEST(Words, ReadsAsAStringStreamDoes)
{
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
                    if (streamRead)
                    {
                        EXPECT_EQ(got, expected);
                    }
                    break;
                }
                }
                EXPECT_EQ(ours, streamRead);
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
        if (!c.m_fits && !glibc)
            continue;
        SCOPED_TRACE(c.m_text);
        unsigned expected[4] = {91, 92, 93, 94}, got[4] = {91, 92, 93, 94};
        const int fields = sscanf(c.m_text, "%u %u %u %u", &expected[0], &expected[1], &expected[2], &expected[3]);
        const char* at = c.m_text;
        int stored = 0;
        while (stored < 4 && scanUnsigned(at, got[stored]))
            ++stored;
        EXPECT_EQ(std::max(fields, 0), stored);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(expected[i], got[i]) << "field " << i;

        int ints[4] = {91, 92, 93, 94}, mine[4] = {91, 92, 93, 94};
        const int intFields = sscanf(c.m_text, "%d %d %d %d", &ints[0], &ints[1], &ints[2], &ints[3]);
        at = c.m_text;
        stored = 0;
        while (stored < 4 && scanInt(at, mine[stored]))
            ++stored;
        EXPECT_EQ(std::max(intFields, 0), stored);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ints[i], mine[i]) << "field " << i;

        int kinds = 0, record = 0;
        char extra = 0;
        const bool two = sscanf(c.m_text, "%d = %d %c", &kinds, &record, &extra) == 2;
        int myKinds = 0, myRecord = 0;
        at = c.m_text;
        const bool mineTwo = scanInt(at, myKinds) && scanLiteral(at, '=') && scanInt(at, myRecord) && scanEnd(at);
        EXPECT_EQ(two, mineTwo);
        if (two)
        {
            EXPECT_EQ(std::make_pair(kinds, record), std::make_pair(myKinds, myRecord));
        }
    }
}
