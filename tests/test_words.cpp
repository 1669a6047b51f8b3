// The word reader against the stream reads it stands in for: every sequence of reads over
// every text gives what std::istringstream gives, read by read (result, value and state).
#include <gtest/gtest.h>

#include <sstream>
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
