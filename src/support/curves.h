// Easing curves: functions of one float mapping animation progress t (0 at the start, 1 at
// the end) to eased progress, each callable directly and registered under a short name so
// that it can be looked up, evaluated or listed by name.
//
// Arithmetic is single precision except where noted in curves.cpp; results are reproducible
// bit for bit on IEEE hardware. The curves neither clamp t nor reject values outside 0..1.
// Names compare exactly and case-sensitively.
#pragma once

#include <map>
#include <string>
#include <vector>

typedef float CurveFunction(float);

float square(float t);
// The first half of the time runs a_first compressed over the lower half of the output,
// the second half runs a_second over the upper half; t = 0.5 belongs to the second half.
float inOutHelper(float t, CurveFunction* a_first, CurveFunction* a_second);

float squareCurve(float t);
float linearCurve(float t);
float easeInCurve(float t);
float easeOutCurve(float t);
float easeInOutCurve(float t);
float easeOutInCurve(float t);
float easeInBackCurve(float t);
float easeOutBackCurve(float t);
float easeInOutBackCurve(float t);
float easeOutInBackCurve(float t);
float easeInBounceCurve(float t);
float easeOutBounceCurve(float t);
float easeInOutBounceCurve(float t);
float easeOutInBounceCurve(float t);
float easeInElasticCurve(float t);
float easeOutElasticCurve(float t);
float easeInOutElasticCurve(float t);
float easeOutInElasticCurve(float t);

namespace details
{
// The registry of named curves, ordered by byte-wise name comparison.
class CurveFunctionMap
{
public:
    CurveFunctionMap();
    // A name that is already present keeps its first function.
    void map(const char* a_name, CurveFunction* a_function);

    std::map<std::string, CurveFunction*> m_functions;
};
}  // namespace details

// Stores the named curve in a_function and returns true; an unknown name returns false and
// leaves a_function untouched.
bool lookupCurveFunction(const char* a_name, CurveFunction*& a_function);
// The named curve at t, or 1 (a finished animation) when the name is unknown.
float evaluateCurve(const char* a_name, float t);
// Appends every registered name in map order after what a_names already holds.
void getCurveFunctionNames(std::vector<std::string>& a_names);
