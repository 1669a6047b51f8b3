// Easing curves: functions of one float mapping animation progress t (0 to 1) to eased
// progress, each callable directly and registered under a short name for lookup by name.
#pragma once

#include <map>
#include <string>
#include <vector>

typedef float CurveFunction(float);

float square(float t);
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
class CurveFunctionMap
{
public:
    CurveFunctionMap();
    void map(const char* a_name, CurveFunction* a_function);

    std::map<std::string, CurveFunction*> m_functions;
};
}  // namespace details

bool lookupCurveFunction(const char* a_name, CurveFunction*& a_function);
float evaluateCurve(const char* a_name, float t);
void getCurveFunctionNames(std::vector<std::string>& a_names);
