/*
 * printf-style formatting and fixed-decimal numbers, the second built on the first.
 */
#include "text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

std::string format(const char* a_format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, a_format);
    vsnprintf(buffer, sizeof buffer, a_format, args);
    va_end(args);
    return buffer;
}

std::string number(double a_value, int a_decimals)
{
    // Output longer than 511 characters is cut to fit.
    if (!std::isfinite(a_value))
        return "null";
    std::string text = format("%.*f", a_decimals, a_value);
    // With three decimals -0.0004 prints "-0.000" and becomes "0.000".
    return text == "-0.000" || text == "-0.0" || text == "-0" ? text.substr(1) : text;
}
