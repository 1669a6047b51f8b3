// Vectors, the Bezier curve, the splines, lerp and the thread and sleep wrappers.
#include "common.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

namespace
{
// Pins the shared helpers to results worked out by hand or by a second formula, from vector
// arithmetic to thread start and sleep. Most tests are flat lists of checks or loops over a table
// of cases, with the parameter traced so that a failing row can be told apart. Spline points go
// through one comparison that allows a few units of float rounding, while integer and exactly
// representable results are compared for equality. Each test builds its own data, so the order of
// the tests does not matter.
void expectPoint(const vec2f& a_actual, float a_x, float a_y)
{
    EXPECT_FLOAT_EQ(a_actual.x, a_x);
    EXPECT_FLOAT_EQ(a_actual.y, a_y);
}
}  // namespace

TEST(Vectors, Operators)
{
    vec2f v{1.5f, -2.0f};
    vec2f scaled = v * 2.0f;
    EXPECT_EQ(scaled.x, 3.0f);
    EXPECT_EQ(scaled.y, -4.0f);
    vec2f scaledFirst = -0.5f * v;
    EXPECT_EQ(scaledFirst.x, -0.75f);
    EXPECT_EQ(scaledFirst.y, 1.0f);
    vec2f sum = v + vec2f{0.25f, 10.0f};
    EXPECT_EQ(sum.x, 1.75f);
    EXPECT_EQ(sum.y, 8.0f);
}

TEST(Bezier, Values)
{
    struct Case
    {
        vec2i p0, p1, p2;
        float t;
        vec2i expected;
    };
    // Expected points are truncated to whole numbers. In the second row u = 0.7 gives weights
    // 0.49, 0.42 and 0.09, so x = 49 + 12.6 + 30.15 = 91.75 becomes 91 and y = 152.33 becomes 152.
    const Case cases[] = {
        {{0, 0}, {10, 10}, {20, 0}, 0.5f, {10, 5}},
        {{100, 200}, {30, 130}, {335, -3}, 0.3f, {91, 152}},
        // End points exactly, whatever the middle point.
        {{-7, 13}, {1000, -1000}, {42, 9}, 0.0f, {-7, 13}},
        {{-7, 13}, {1000, -1000}, {42, 9}, 1.0f, {42, 9}},
        // -2.7 and 2.7: truncation toward zero, not flooring.
        {{0, 0}, {-15, 15}, {0, 0}, 0.1f, {-2, 2}},
        // Not clamped: t = 2 extrapolates the parabola (u = -1: p0 - 4 p1 + 4 p2).
        {{0, 0}, {10, 10}, {20, 0}, 2.0f, {40, -40}},
        {{0, 0}, {10, 10}, {20, 0}, -1.0f, {-20, -40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        vec2i point = bezierCurve(c.p0, c.p1, c.p2, c.t);
        EXPECT_EQ(point.x, c.expected.x);
        EXPECT_EQ(point.y, c.expected.y);
    }
}

TEST(Splines, PresetValues)
{
    const std::vector<vec2f> two{{0, 0}, {10, 0}};
    const std::vector<vec2f> three{{0, 0}, {10, 0}, {10, 10}};
    struct Case
    {
        vec2f (*spline)(const std::vector<vec2f>&, float);
        const std::vector<vec2f>* points;
        float t;
        vec2f expected;
    };
    // The parameter is spread evenly over the segments: with three points, t = 0.25 is halfway
    // along the first. There the Catmull-Rom tangents are (5, 0) and (5, 5), an outer point being
    // doubled at the end, so y = (0 - 5) / 8 = -0.625. The cubic spline has flat tangents: s =
    // 0.25 gives 3s² - 2s³ = 0.15625 of the way.
    const Case cases[] = {
        {catmulRomSpline, &two, 0.5f, {5, 0}},
        {catmulRomSpline, &three, 0.25f, {5, -0.625f}},
        {catmulRomSpline, &three, 0.5f, {10, 0}},
        {lineSpline, &three, 0.75f, {10, 5}},
        {lineSpline, &three, 0.25f, {5, 0}},
        {cubicSpline, &two, 0.25f, {1.5625f, 0}},
        {cubicSpline, &three, 0.625f, {10, 1.5625f}},
        // Clamped: beyond the ends give the end points.
        {catmulRomSpline, &three, 2.0f, {10, 10}},
        {catmulRomSpline, &three, -1.0f, {0, 0}},
        {cubicSpline, &three, 1.0f, {10, 10}},
        {lineSpline, &three, 0.0f, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        expectPoint(c.spline(*c.points, c.t), c.expected.x, c.expected.y);
    }
}

TEST(Splines, GeneralParametersMatchTheHermiteForm)
{
    // A biased, tense, discontinuous segment checked against the Hermite basis with the
    // tangents built from the four weights.
    const std::vector<vec2f> points{{0, 0}, {4, 1}, {7, 5}, {9, 2}, {12, 8}};
    const float tension = 0.3f, bias = -0.4f, continuity = 0.6f;
    const float k = (1 - tension) * 0.5f;
    const float ka = k * (1 + continuity) * (1 + bias), kb = k * (1 - continuity) * (1 - bias);
    const float kc = k * (1 - continuity) * (1 + bias), kd = k * (1 + continuity) * (1 - bias);
    const float t = 0.6f;  // segment 2 of 4, from (7, 5) to (9, 2), at s = 0.4
    // The segment has a real neighbour on both sides, so the check does not depend on how the ends
    // of the list are treated.
    const vec2f p0 = points[1], p1 = points[2], p2 = points[3], p3 = points[4];
    const float s = 0.4f;
    const float h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const float h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    auto component = [&](float a_0, float a_1, float a_2, float a_3) {
        // The incoming and outgoing weights differ at a joint, hence two pairs. For x, m1 = 0.336
        // * 3 + 0.196 * 2 = 1.4 and m2 = 0.084 * 2 + 0.784 * 3 = 2.52, which gives about 7.6637.
        float m1 = ka * (a_1 - a_0) + kb * (a_2 - a_1);
        float m2 = kc * (a_2 - a_1) + kd * (a_3 - a_2);
        return h00 * a_1 + h10 * m1 + h01 * a_2 + h11 * m2;
    };
    vec2f point = kochanekBartelsSpline(points, t, tension, bias, continuity);
    EXPECT_NEAR(point.x, component(p0.x, p1.x, p2.x, p3.x), 1e-4f);
    EXPECT_NEAR(point.y, component(p0.y, p1.y, p2.y, p3.y), 1e-4f);
}

TEST(Splines, EmptyAndSinglePointLists)
{
    const std::vector<vec2f> none;
    const std::vector<vec2f> one{{3.5f, -2}};
    // Both lists must give their constant result for parameters inside, outside and on the ends of
    // the range, and for not-a-number, so no segment index may be computed from t first.
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(t);
        vec2f empty = kochanekBartelsSpline(none, t, 0.2f, 0.1f, -0.3f);
        EXPECT_EQ(empty.x, 0.0f);
        EXPECT_EQ(empty.y, 0.0f);
        vec2f single = kochanekBartelsSpline(one, t, 0.2f, 0.1f, -0.3f);
        EXPECT_EQ(single.x, 3.5f);
        EXPECT_EQ(single.y, -2.0f);
    }
}

TEST(Splines, NotANumberCountsAsTheStart)
{
    // The first point is not the origin, so falling back to the start cannot be confused with the
    // (0, 0) of an empty list.
    const std::vector<vec2f> three{{1, 2}, {10, 0}, {10, 10}};
    expectPoint(catmulRomSpline(three, std::numeric_limits<float>::quiet_NaN()), 1, 2);
}

TEST(Lerp, Values)
{
    EXPECT_EQ(lerp<int>(255, 0, Ratio<int>(1, 14)), 237);  // -255 / 14 truncates to -18
    // 223 * 7 / 14 = 111.5 truncates to 111 before 32 is added.
    EXPECT_EQ(lerp<int>(32, 255, Ratio<int>(7, 14)), 143);
    EXPECT_EQ(lerp<int>(10, 20, Ratio<int>(0, 14)), 10);
    EXPECT_EQ(lerp<int>(10, 20, Ratio<int>(14, 14)), 20);
    EXPECT_EQ(lerp<int>(0, 10, Ratio<int>(21, 14)), 15);  // not clamped
    EXPECT_EQ(lerp<int>(0, 10, Ratio<int>(-1, 3)), -3);

    EXPECT_EQ(lerp<int>(350, 0, 0.5f), 175);
    EXPECT_EQ(lerp<int>(350, 0, 1.2f), -70);  // overshoots
    EXPECT_EQ(lerp<int>(350, 0, 0.0f), 350);
    EXPECT_EQ(lerp<int>(350, 0, 1.0f), 0);
    EXPECT_EQ(lerp<int>(0, 10, -0.27f), -2);  // -2.7 truncates toward zero
    EXPECT_EQ(lerp<int>(0, 10, 0.27f), 2);

    // One template serves any value and parameter types, not only the two the game uses.
    EXPECT_EQ(lerp(350, 0, 0.5), 175);
    EXPECT_EQ(lerp(1.0f, 3.0f, 0.25f), 1.5f);
}

TEST(Ratio, MultipliesThenDividesInIntegers)
{
    EXPECT_EQ(Ratio<int>(1, 14) * -255, -18);
    EXPECT_EQ(Ratio<int>(2, 3) * 10, 6);
    EXPECT_EQ(Ratio<int>(2, 3) * -10, -6);
    // The product comes first: 1/3 of 3 is 1, not (1/3 truncated) * 3.
    EXPECT_EQ(Ratio<int>(1, 3) * 3, 1);
}

namespace
{
void* setFlag(void* a_argument)
{
    // The argument arrives untyped, so the caller must pass the address of a std::atomic<int>; the
    // atomic makes the store visible to the polling thread.
    static_cast<std::atomic<int>*>(a_argument)->store(42);
    return nullptr;
}
}  // namespace

TEST(System, StartThreadRunsTheFunctionWithItsArgument)
{
    std::atomic<int> flag{0};
    startThread(setFlag, &flag);
    // Polls in 5 ms steps and gives up after about 5 seconds, so a thread that does not run fails
    // the check below instead of hanging the test.
    for (int waited = 0; flag.load() == 0 && waited < 5000; waited += 5)
        sleepMilli(5);
    EXPECT_EQ(flag.load(), 42);
}

TEST(System, SleepMilliSleepsAboutTheTimeAsked)
{
    using Clock = std::chrono::steady_clock;
    // A steady clock is used because adjusting the system time must not change the measured span.
    auto elapsedMs = [](int a_milliseconds) {
        auto start = Clock::now();
        sleepMilli(a_milliseconds);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    double slept = elapsedMs(50);
    EXPECT_GE(slept, 50.0);
    // The upper bound is loose to leave room for a busy machine; only the lower bound is strict.
    EXPECT_LT(slept, 1000.0);
    EXPECT_LT(elapsedMs(0), 1000.0);
    EXPECT_LT(elapsedMs(-1), 1000.0);  // a negative time does not wrap to a long sleep
}
