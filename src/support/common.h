// Small geometry and system utilities: float and int vectors, a quadratic Bezier curve on
// integer points, Kochanek-Bartels splines with three presets, integer interpolation by a
// float or an integer fraction, and thin thread-start and sleep wrappers.
//
// Limits: results that do not fit an int (a Bezier or float lerp far outside its control
// values, a Ratio product beyond 32 bits) are undefined; nothing here clamps or checks them.
// The thread wrapper keeps no handle, so a started thread cannot be joined.
#pragma once

#include <vector>

struct vec2f
{
    float x, y;
};

struct vec2i
{
    int x, y;
};

vec2f operator*(const vec2f& a_v, float a_s);
vec2f operator*(float a_s, const vec2f& a_v);
vec2f operator+(const vec2f& a_a, const vec2f& a_b);

// The quadratic Bezier point at t (not clamped), each component truncated toward zero;
// t = 0 gives a_p0 and t = 1 gives a_p2 exactly.
vec2i bezierCurve(const vec2i& a_p0, const vec2i& a_p1, const vec2i& a_p2, float t);

// The spline's point at t over the whole list: t is clamped to 0..1 (a NaN counts as 0), the
// list is split into equal segments, and missing neighbours at the ends repeat the end point.
// An empty list gives (0, 0).
vec2f kochanekBartelsSpline(const std::vector<vec2f>& a_points, float t, float a_tension, float a_bias,
                            float a_continuity);
vec2f catmulRomSpline(const std::vector<vec2f>& a_points, float t);  // through every point
vec2f cubicSpline(const std::vector<vec2f>& a_points, float t);      // eases in and out at every point
vec2f lineSpline(const std::vector<vec2f>& a_points, float t);       // straight segments

// The fraction m_numerator / m_denominator; multiplying an int truncates toward zero.
template <typename T>
struct Ratio
{
    Ratio(const T& a_numerator, const T& a_denominator) : m_numerator(a_numerator), m_denominator(a_denominator) {}
    T operator*(const T& a_v) const { return (a_v * m_numerator) / m_denominator; }

    T m_numerator;
    T m_denominator;
};

// a + t * (b - a) with the parameter type's operators, converted to the value type; the
// parameter is not clamped.
template <typename V, typename P>
V lerp(V a_a, V a_b, P a_t)
{
    return V(a_a + a_t * (a_b - a_a));
}

// Runs a_function(a_argument) on a new thread with default attributes; a failure to start
// it is not reported.
void startThread(void* (*a_function)(void*), void* a_argument);
// Suspends the calling thread for the given time; zero or a negative time returns at once.
void sleepMilli(int a_milliseconds);
