// The rules' own generator gives glibc's rand() numbers: a table of glibc's draws that holds
// on every system (seed 0 acts as 1, as does no seed at all; seeds of 2^31 and beyond start
// from a negative word, 2^31 - 1 from the modulus itself), and, where the C library is glibc,
// every draw of many seeds against rand() itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "draws.h"

namespace
{

struct KnownDraws
{
    unsigned seed;
    int first[3];  // the first three draws after srand(seed)
    int thousandth;
};

const KnownDraws c_known[] = {
    {0u, {1804289383, 846930886, 1681692777}, 1143565421},
    {1u, {1804289383, 846930886, 1681692777}, 1143565421},
    {2u, {1505335290, 1738766719, 190686788}, 2057566690},
    {7u, {1045618677, 1863967299, 1272579899}, 1850767143},
    {12345u, {383100999, 858300821, 357768173}, 121832119},
    {2147483646u, {1320593690, 1199968952, 1432693999}, 1443663495},
    {2147483647u, {1065668062, 2142264300, 1066566375}, 1698607095},
    {2147483648u, {1336741213, 1210407648, 1447044896}, 193932953},
    {3000000000u, {2058147116, 854483408, 922419988}, 973692164},
    {4294967295u, {254925627, 1205188300, 366127624}, 1892540048},
};

}  // namespace

TEST(Draws, GiveGlibcsNumbersForKnownSeeds)
{
    for (const KnownDraws& known : c_known)
    {
        SCOPED_TRACE("seed " + std::to_string(known.seed));
        RandomDraws draws;
        seedDraws(draws, known.seed);
        for (int expected : known.first)
            EXPECT_EQ(nextDraw(draws), expected);
        int draw = 0;
        for (int k = 3; k < 1000; ++k)
            draw = nextDraw(draws);
        EXPECT_EQ(draw, known.thousandth);
    }
    // Before any seed, as rand() before any srand: seeded with 1.
    RandomDraws unseeded;
    EXPECT_EQ(nextDraw(unseeded), c_known[1].first[0]);
}

TEST(Draws, GiveWhatTheCLibrarysRandGivesAfterSrand)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "the C library's rand() is not glibc's here";
#else
    // Seeds near 0, near 2^31 either side, near 2^32 and at random; a reseed starts afresh.
    std::mt19937 random(3);
    RandomDraws draws;
    for (int k = 0; k < 20000; ++k)
    {
        unsigned seed = k < 500    ? unsigned(k)
                        : k < 1000 ? 2147483648u + unsigned(k - 750)
                        : k < 1500 ? 0u - unsigned(k - 999)
                                   : unsigned(random());
        SCOPED_TRACE("seed " + std::to_string(seed));
        srand(seed);
        seedDraws(draws, seed);
        int count = k % 100 == 0 ? 2000 : 40;
        for (int n = 0; n < count; ++n)
        {
            int expected = rand();
            ASSERT_EQ(nextDraw(draws), expected) << "draw " << n;
        }
    }
#endif
}