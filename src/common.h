// Small geometry and system utilities: float and int vectors, a quadratic Bezier curve on
// integer points, Kochanek-Bartels splines with three presets, integer interpolation by a
// float or an integer fraction, and thin thread-start and sleep wrappers.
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

vec2i bezierCurve(const vec2i& a_p0, const vec2i& a_p1, const vec2i& a_p2, float t);

vec2f kochanekBartelsSpline(const std::vector<vec2f>& a_points, float t, float a_tension, float a_bias,
                            float a_continuity);
vec2f catmulRomSpline(const std::vector<vec2f>& a_points, float t);
vec2f cubicSpline(const std::vector<vec2f>& a_points, float t);
vec2f lineSpline(const std::vector<vec2f>& a_points, float t);

template <typename T>
struct Ratio
{
    Ratio(const T& a_numerator, const T& a_denominator) : m_numerator(a_numerator), m_denominator(a_denominator) {}
    T operator*(const T& a_v) const { return (a_v * m_numerator) / m_denominator; }

    T m_numerator;
    T m_denominator;
};

template <typename V, typename P>
V lerp(V a_a, V a_b, P a_t);

extern template int lerp<int, Ratio<int>>(int, int, Ratio<int>);
extern template int lerp<int, float>(int, int, float);

void startThread(void* (*a_function)(void*), void* a_argument);
void sleepMilli(int a_milliseconds);
