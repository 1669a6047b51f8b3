#include "common.h"

#include <chrono>
#include <system_error>
#include <thread>

vec2f operator*(const vec2f& a_v, float a_s)
{
    return vec2f{a_v.x * a_s, a_v.y * a_s};
}

vec2f operator*(float a_s, const vec2f& a_v)
{
    return vec2f{a_s * a_v.x, a_s * a_v.y};
}

vec2f operator+(const vec2f& a_a, const vec2f& a_b)
{
    return vec2f{a_a.x + a_b.x, a_a.y + a_b.y};
}

namespace
{
// One component of the Bezier point: the outer terms in single precision, the middle term
// and the sum in double. The mix decides which integer a point truncates to (toward zero),
// so animation paths depend on it and it must stay as it is.
int bezierComponent(int a_c0, int a_c1, int a_c2, float t)
{
    float u = 1 - t;
    float q0 = (u * u) * float(a_c0);
    double q1 = ((2.0 * double(u)) * double(t)) * double(a_c1);
    float q2 = (t * t) * float(a_c2);
    return int((double(q0) + q1) + double(q2));
}
}  // namespace

vec2i bezierCurve(const vec2i& a_p0, const vec2i& a_p1, const vec2i& a_p2, float t)
{
    return vec2i{bezierComponent(a_p0.x, a_p1.x, a_p2.x, t), bezierComponent(a_p0.y, a_p1.y, a_p2.y, t)};
}

vec2f kochanekBartelsSpline(const std::vector<vec2f>& a_points, float t, float a_tension, float a_bias,
                            float a_continuity)
{
    int count = int(a_points.size());
    if (count == 0)
        return vec2f{0, 0};

    // Written so that a NaN fails the first test and becomes 0 rather than an undefined
    // segment index.
    if (!(t >= 0))
        t = 0;
    if (t > 1)
        t = 1;

    int last = count - 1;
    int seg = int(float(last) * t);
    if (seg < 0)
        seg = 0;
    if (seg > last)
        seg = last;
    float s = t * float(last) - float(seg);

    const vec2f& p0 = a_points[seg - 1 < 0 ? 0 : seg - 1];
    const vec2f& p1 = a_points[seg];
    const vec2f& p2 = a_points[seg + 1 > last ? last : seg + 1];
    const vec2f& p3 = a_points[seg + 2 > last ? last : seg + 2];

    float k = (1 - a_tension) * 0.5f;
    float ka = k * (1 + a_continuity) * (1 + a_bias);  // P1 - P0 in the tangent leaving P1
    float kb = k * (1 - a_continuity) * (1 - a_bias);  // P2 - P1 in the tangent leaving P1
    float kc = k * (1 - a_continuity) * (1 + a_bias);  // P2 - P1 in the tangent arriving at P2
    float kd = k * (1 + a_continuity) * (1 - a_bias);  // P3 - P2 in the tangent arriving at P2

    // The Hermite segment from P1 to P2 in power form: ((q3 s + q2) s + q1) s + P1.
    vec2f q3 = -ka * p0 + ((ka + 2) - kb - kc) * p1 + ((kb - 2) + kc - kd) * p2 + kd * p3;
    vec2f q2 = 2 * ka * p0 + ((-3 - 2 * ka) + 2 * kb + kc) * p1 + ((3 - 2 * kb) - kc + kd) * p2 + -kd * p3;
    vec2f q1 = -ka * p0 + (ka - kb) * p1 + kb * p2;
    return ((q3 * s + q2) * s + q1) * s + p1;
}

vec2f catmulRomSpline(const std::vector<vec2f>& a_points, float t)
{
    return kochanekBartelsSpline(a_points, t, 0, 0, 0);
}

vec2f cubicSpline(const std::vector<vec2f>& a_points, float t)
{
    return kochanekBartelsSpline(a_points, t, 1, 0, 0);
}

vec2f lineSpline(const std::vector<vec2f>& a_points, float t)
{
    return kochanekBartelsSpline(a_points, t, 0, 0, -1);
}

void startThread(void* (*a_function)(void*), void* a_argument)
{
    // No handle is kept, so the thread is detached: its resources are released when it
    // ends instead of lingering until the process exits.
    try
    {
        std::thread(a_function, a_argument).detach();
    }
    catch (const std::system_error&)
    {
    }
}

void sleepMilli(int a_milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(a_milliseconds));
}
