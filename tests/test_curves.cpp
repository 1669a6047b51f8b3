// Easing curves: values at the points that pin down each formula, and the registry by name.
#include "curves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks the easing curves twice over, by calling the functions directly and by finding them under
// their names in the registry. One table pairs each registered name with its function and drives
// the end point and lookup tests; rows of a second kind hold single sample values. Results that
// floats can hold exactly are compared for equality, the others within 1e-6. The last test fills a
// map object of its own to see how repeated names are treated.
struct NamedCurve
{
    const char* name;
    CurveFunction* function;
};

// Registration order of the registry.
const NamedCurve c_curves[] = {
    {"square", squareCurve},
    {"linear", linearCurve},
    {"easeIn", easeInCurve},
    {"easeOut", easeOutCurve},
    {"easeInOut", easeInOutCurve},
    {"easeOutIn", easeOutInCurve},
    {"easeInBack", easeInBackCurve},
    {"easeOutBack", easeOutBackCurve},
    {"easeInOutBack", easeInOutBackCurve},
    {"easeOutInBack", easeOutInBackCurve},
    {"easeInBounce", easeInBounceCurve},
    {"easeOutBounce", easeOutBounceCurve},
    {"easeInOutBounce", easeInOutBounceCurve},
    {"easeOutInBounce", easeOutInBounceCurve},
    {"easeInElastic", easeInElasticCurve},
    {"easeOutElastic", easeOutElasticCurve},
    {"easeInOutElastic", easeInOutElasticCurve},
    {"easeOutInElastic", easeOutInElasticCurve},
};

struct CurveValue
{
    // Only a label for failure messages, not a registry key: the rows say "squareCurve" where the
    // registry says "square".
    const char* name;
    CurveFunction* function;
    float t;
    float expected;
};

// Byte-wise order of the names, as the registry lists them.
const char* const c_sortedNames[] = {
    "easeIn",        "easeInBack",      "easeInBounce",     "easeInElastic",
    "easeInOut",     "easeInOutBack",   "easeInOutBounce",  "easeInOutElastic",
    "easeOut",       "easeOutBack",     "easeOutBounce",    "easeOutElastic",
    "easeOutIn",     "easeOutInBack",   "easeOutInBounce",  "easeOutInElastic",
    "linear",        "square",
};
}  // namespace

TEST(Curves, EveryCurveMapsZeroToZeroAndOneToOne)
{
    for (const NamedCurve& curve : c_curves)
    {
        SCOPED_TRACE(curve.name);
        EXPECT_EQ(curve.function(0.0f), 0.0f);
        EXPECT_EQ(curve.function(1.0f), 1.0f);
    }
    // Negative zero compares equal to zero, so the loop above cannot see the sign; this pins that
    // the back curve returns -0 at its start.
    EXPECT_TRUE(std::signbit(easeInBackCurve(0.0f)));
}

TEST(Curves, EveryJoinedCurveIsExactlyHalfAtTheMiddle)
{
    // At 0.5 the second half takes over at its own zero, so the result is 0.5 plus half of 0, with
    // no rounding to allow for.
    for (CurveFunction* function : {easeInOutCurve, easeOutInCurve, easeInOutBackCurve, easeOutInBackCurve,
                                    easeInOutBounceCurve, easeOutInBounceCurve, easeInOutElasticCurve,
                                    easeOutInElasticCurve})
        EXPECT_EQ(function(0.5f), 0.5f);
}

TEST(Curves, ExactValues)
{
    // The joined curves run each half at double speed and half height: easeInOut at 0.75 is 0.5 +
    // 0.5 * easeOut(0.5) = 0.5 + 0.4375 = 0.9375. The last row is the plain squaring function,
    // which is not the step curve registered as "square".
    const CurveValue cases[] = {
        {"squareCurve", squareCurve, 0.5f, 1.0f},
        {"squareCurve", squareCurve, 0.4999f, 0.0f},
        {"linearCurve", linearCurve, 0.3f, 0.3f},
        {"linearCurve", linearCurve, -2.0f, -2.0f},
        {"easeInCurve", easeInCurve, 0.5f, 0.125f},
        {"easeOutCurve", easeOutCurve, 0.5f, 0.875f},
        {"easeInOutCurve", easeInOutCurve, 0.25f, 0.0625f},
        {"easeInOutCurve", easeInOutCurve, 0.75f, 0.9375f},
        {"easeOutBounceCurve", easeOutBounceCurve, 0.25f, 0.47265625f},
        {"easeOutBounceCurve", easeOutBounceCurve, 0.5f, 0.765625f},
        {"easeOutBounceCurve", easeOutBounceCurve, 0.75f, 0.97265625f},
        {"easeInBounceCurve", easeInBounceCurve, 0.5f, 0.234375f},
        {"easeOutElasticCurve", easeOutElasticCurve, 0.5f, 1.015625f},
        {"square", square, -3.0f, 9.0f},
    };
    for (const CurveValue& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
        EXPECT_EQ(c.function(c.t), c.expected);
    }
}

TEST(Curves, ApproximateValues)
{
    // Several rows check one another: easeInBack(0.5) is 1 - easeOutBack(0.5) = -0.087698, and
    // easeInOutBack(0.25) is half of that, -0.043849.
    const CurveValue cases[] = {
        {"easeOutBackCurve", easeOutBackCurve, 0.5f, 1.087698f},
        {"easeInBackCurve", easeInBackCurve, 0.5f, -0.087698f},
        {"easeInOutBackCurve", easeInOutBackCurve, 0.25f, -0.043849f},
        {"easeOutElasticCurve", easeOutElasticCurve, 0.25f, 0.911612f},
        {"easeInElasticCurve", easeInElasticCurve, 0.75f, 0.088388f},
        {"easeInElasticCurve", easeInElasticCurve, 0.5f, -0.015625f},
        {"easeOutInBackCurve", easeOutInBackCurve, 0.25f, 0.543849f},
        {"easeOutBounceCurve", easeOutBounceCurve, 0.95f, 0.98453125f},
    };
    for (const CurveValue& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
        EXPECT_NEAR(c.function(c.t), c.expected, 1e-6f);
    }
}

TEST(Curves, BounceArcsTouchOneWhereTheyMeet)
{
    for (float boundary : {1 / 2.75f, 2 / 2.75f, 2.5f / 2.75f})
    {
        SCOPED_TRACE(boundary);
        // The neighbouring float just below the boundary still belongs to the earlier arc, so the
        // two checks cover both sides of each join.
        EXPECT_NEAR(easeOutBounceCurve(std::nextafter(boundary, 0.0f)), 1.0f, 1e-6f);
        EXPECT_NEAR(easeOutBounceCurve(boundary), 1.0f, 1e-6f);
    }
}

TEST(Curves, InOutHelperSplitsAtTheMiddle)
{
    // t = 0.5 belongs to the second curve: square jumps to 1 at its own 0.
    EXPECT_EQ(inOutHelper(0.5f, linearCurve, squareCurve), 0.5f);
    // Below the middle the first curve is run at 2t and halved: 0.5 * linear(0.8) = 0.4. At 0.75
    // the second gives 0.5 + 0.5 * square(0.5) = 1.
    EXPECT_EQ(inOutHelper(0.4f, linearCurve, squareCurve), 0.4f);
    EXPECT_EQ(inOutHelper(0.75f, linearCurve, squareCurve), 1.0f);
}

TEST(Curves, OutsideZeroToOneTheFormulasAreSimplyEvaluated)
{
    EXPECT_EQ(easeInCurve(2.0f), 8.0f);
    // 1 - (1 - t)³ with t = -1 is 1 - 8 = -7.
    EXPECT_EQ(easeOutCurve(-1.0f), -7.0f);
    EXPECT_EQ(squareCurve(-5.0f), 0.0f);
    EXPECT_EQ(squareCurve(5.0f), 1.0f);
}

TEST(CurveRegistry, EveryNameLooksUpItsOwnFunction)
{
    for (const NamedCurve& curve : c_curves)
    {
        SCOPED_TRACE(curve.name);
        CurveFunction* found = nullptr;
        // Fatal on failure, because the checks after it need a function that was really found.
        ASSERT_TRUE(lookupCurveFunction(curve.name, found));
        EXPECT_EQ(found, curve.function);
        for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
            EXPECT_EQ(evaluateCurve(curve.name, t), curve.function(t));
    }
    EXPECT_EQ(evaluateCurve("easeOutBounce", 0.5f), 0.765625f);
}

TEST(CurveRegistry, UnknownNames)
{
    for (const char* name : {"EaseOutBounce", "Linear", "nope", "", "easeOutBounce ", "easeout"})
    {
        SCOPED_TRACE(name);
        // Starts as a real function so that a failed lookup can be seen to leave the caller's
        // pointer alone.
        CurveFunction* function = linearCurve;
        EXPECT_FALSE(lookupCurveFunction(name, function));
        EXPECT_EQ(function, linearCurve);
        // An unknown name yields 1 at every sampled t, including 0 and values outside the range,
        // which is the finished state and not a linear fallback.
        for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 3.0f})
            EXPECT_EQ(evaluateCurve(name, t), 1.0f);
    }
}

TEST(CurveRegistry, NamesComeInMapOrderAndAreAppended)
{
    std::vector<std::string> names;
    getCurveFunctionNames(names);
    EXPECT_EQ(names, std::vector<std::string>(std::begin(c_sortedNames), std::end(c_sortedNames)));

    std::vector<std::string> twice{"kept"};
    getCurveFunctionNames(twice);
    getCurveFunctionNames(twice);
    // One entry was there before, and two calls append 18 names each: 1 + 2 * 18 = 37. The second
    // run therefore starts at index 19.
    ASSERT_EQ(twice.size(), 37u);
    EXPECT_EQ(twice[0], "kept");
    EXPECT_EQ(twice[1], "easeIn");
    EXPECT_EQ(twice[18], "square");
    EXPECT_EQ(twice[19], "easeIn");
    EXPECT_EQ(twice[36], "square");
}

TEST(CurveRegistry, MapKeepsTheFirstFunctionForARepeatedName)
{
    details::CurveFunctionMap map;
    // A newly built map already holds the 18 built-in curves, so "linear" below is a repeated name
    // and "extra" a new one.
    EXPECT_EQ(map.m_functions.size(), 18u);
    map.map("linear", squareCurve);
    map.map("extra", easeInCurve);
    map.map("extra", easeOutCurve);
    // Only "extra" adds an entry, and it adds one although it is mapped twice.
    EXPECT_EQ(map.m_functions.size(), 19u);
    EXPECT_EQ(map.m_functions["linear"], linearCurve);
    EXPECT_EQ(map.m_functions["extra"], easeInCurve);
}
