/*
 * Computes easing curves as plain functions and finds them by name. The in and out shapes are
 * formulas of their own, and the mixed ones are assembled from two of them by inOutHelper. Lookup,
 * evaluation and listing share one registry, which is filled on first use and constant afterwards.
 */
#include "curves.h"

#include <cmath>

namespace
{
// Overshoot of the back curves.
const float c_back = 1.70158f;

const double c_pi = 3.14159265358979323846;

// Period and phase shift of the elastic curves.
const float c_period = 0.3f;
// A quarter period puts the angle at phase 0 at -pi/2, where the sine is -1. So the ease-out form
// starts at 1 * -1 + 1 = 0 and the ease-in form ends at -1 * -1 = 1.
const float c_shift = c_period / 4;

// The elastic oscillation's angle: the phase in single precision, scaled by pi in double so
// that the curve does not lose the precision of pi, then back to single.
float elasticAngle(float a_phase)
{
    return float(double((a_phase - c_shift) * 2) * c_pi / double(c_period));
}
}  // namespace

float square(float t)
{
    return t * t;
}

float inOutHelper(float t, CurveFunction* a_first, CurveFunction* a_second)
{
    // Each half rescales t to 0..1 for its curve. With easeIn then easeOut, t = 0.25 gives 0.5 *
    // 0.125 = 0.0625 and t = 0.75 gives 0.5 * 0.875 + 0.5 = 0.9375.
    if (t < 0.5f)
        return 0.5f * a_first(2 * t);
    return 0.5f * a_second((t - 0.5f) * 2) + 0.5f;
}

float squareCurve(float t)
{
    return t < 0.5f ? 0.0f : 1.0f;
}

float linearCurve(float t)
{
    return t;
}

float easeInCurve(float t)
{
    return t * t * t;
}

float easeOutCurve(float t)
{
    float u = t - 1;
    // The ease-in cube turned about the centre: u runs from -1 to 0, so t = 0.5 gives -0.125 + 1 =
    // 0.875.
    return u * u * u + 1;
}

float easeInOutCurve(float t)
{
    return inOutHelper(t, easeInCurve, easeOutCurve);
}

float easeOutInCurve(float t)
{
    return inOutHelper(t, easeOutCurve, easeInCurve);
}

float easeInBackCurve(float t)
{
    // Negative until t passes c_back / (1 + c_back), about 0.63, so the value first backs away
    // from its start: t = 0.5 gives about -0.088. Callers must accept results outside 0..1.
    return square(t) * ((1 + c_back) * t - c_back);
}

float easeOutBackCurve(float t)
{
    float u = t - 1;
    // Mirrors easeInBackCurve, so it passes 1 before settling: t = 0.5 gives about 1.088.
    return square(u) * ((1 + c_back) * u + c_back) + 1;
}

float easeInOutBackCurve(float t)
{
    return inOutHelper(t, easeInBackCurve, easeOutBackCurve);
}

float easeOutInBackCurve(float t)
{
    return inOutHelper(t, easeOutBackCurve, easeInBackCurve);
}

float easeInBounceCurve(float t)
{
    return 1 - easeOutBounceCurve(1 - t);
}

// Four parabolic arcs, each touching 1 where the next one starts.
float easeOutBounceCurve(float t)
{
    // 7.5625 is 2.75 squared, so this arc reaches 1 at t = 1 / 2.75. The second is centred on 1.5
    // / 2.75 with its low point at 0.75, and half a unit of 1 / 2.75 away adds 0.25, which is 1
    // again. Changing one constant alone breaks the joins.
    if (t < 1 / 2.75f)
        return 7.5625f * square(t);
    if (t < 2 / 2.75f)
        return 7.5625f * square(t - 1.5f / 2.75f) + 0.75f;
    if (t < 2.5f / 2.75f)
        return 7.5625f * square(t - 2.25f / 2.75f) + 0.9375f;
    return 7.5625f * square(t - 2.625f / 2.75f) + 0.984375f;
}

float easeInOutBounceCurve(float t)
{
    return inOutHelper(t, easeInBounceCurve, easeOutBounceCurve);
}

float easeOutInBounceCurve(float t)
{
    return inOutHelper(t, easeOutBounceCurve, easeInBounceCurve);
}

float easeInElasticCurve(float t)
{
    // The ends are exact; the formula would leave a small residue there.
    if (t == 0 || t == 1)
        return t;
    float u = t - 1;
    // The amplitude grows from 2^-10 at the start to 1 at the end, so the swings widen towards t =
    // 1.
    float amplitude = -1 * powf(2, 10 * u);
    return amplitude * sinf(elasticAngle(u));
}

float easeOutElasticCurve(float t)
{
    if (t == 0 || t == 1)
        return t;
    float amplitude = powf(2, -10 * t);
    return amplitude * sinf(elasticAngle(t)) + 1;
}

float easeInOutElasticCurve(float t)
{
    return inOutHelper(t, easeInElasticCurve, easeOutElasticCurve);
}

float easeOutInElasticCurve(float t)
{
    return inOutHelper(t, easeOutElasticCurve, easeInElasticCurve);
}

namespace details
{
CurveFunctionMap::CurveFunctionMap()
{
    // This name means the step curve, not the t * t helper called square, which is not registered.
    map("square", squareCurve);
    map("linear", linearCurve);
    map("easeIn", easeInCurve);
    map("easeOut", easeOutCurve);
    map("easeInOut", easeInOutCurve);
    map("easeOutIn", easeOutInCurve);
    map("easeInBack", easeInBackCurve);
    map("easeOutBack", easeOutBackCurve);
    map("easeInOutBack", easeInOutBackCurve);
    map("easeOutInBack", easeOutInBackCurve);
    map("easeInBounce", easeInBounceCurve);
    map("easeOutBounce", easeOutBounceCurve);
    map("easeInOutBounce", easeInOutBounceCurve);
    map("easeOutInBounce", easeOutInBounceCurve);
    map("easeInElastic", easeInElasticCurve);
    map("easeOutElastic", easeOutElasticCurve);
    map("easeInOutElastic", easeInOutElasticCurve);
    map("easeOutInElastic", easeOutInElasticCurve);
}

void CurveFunctionMap::map(const char* a_name, CurveFunction* a_function)
{
    m_functions.insert(std::make_pair(std::string(a_name), a_function));
}
}  // namespace details

namespace
{
const details::CurveFunctionMap& curveFunctionMap()
{
    // Built on the first call, so lookups also work from the initializers of other static objects.
    static const details::CurveFunctionMap s_curveFunctionMap;
    return s_curveFunctionMap;
}
}  // namespace

bool lookupCurveFunction(const char* a_name, CurveFunction*& a_function)
{
    const auto& functions = curveFunctionMap().m_functions;
    auto found = functions.find(std::string(a_name));
    if (found == functions.end())
        return false;
    a_function = found->second;
    return true;
}

float evaluateCurve(const char* a_name, float t)
{
    CurveFunction* function = nullptr;
    if (!lookupCurveFunction(a_name, function))
        return 1.0f;
    return function(t);
}

void getCurveFunctionNames(std::vector<std::string>& a_names)
{
    for (const auto& entry : curveFunctionMap().m_functions)
        a_names.push_back(entry.first);
}
