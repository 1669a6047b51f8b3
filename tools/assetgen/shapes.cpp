// Signed distance functions of the generator's shapes (pixels, negative inside), after the
// well-known closed forms, and the distance field of rasterised text.
#include "assetgen.h"

#include <algorithm>

// Signed distances to a shape's edge come from two routes here. Circle, box, heart and drop are
// computed straight from their parameters, and sdPolygon works from a corner list such as
// regularPolygon or starPolygon builds. For a shape known only as a bitmap, fieldFromCoverage
// stores a grid of distances, using distanceTo and distance1d, and must fill the Field before
// sampleField reads it.
float sdCircle(Vec2 a_p, Vec2 a_centre, float a_radius)
{
    return length(a_p - a_centre) - a_radius;
}

float sdBox(Vec2 a_p, Vec2 a_centre, Vec2 a_half, float a_cornerRadius)
{
    // Measures from a box shrunk by the corner radius, which the return takes off again to round
    // the corners: half size 12.5 with radius 4.5 leaves an inner half of 8.
    Vec2 d{std::fabs(a_p.x - a_centre.x) - a_half.x + a_cornerRadius,
           std::fabs(a_p.y - a_centre.y) - a_half.y + a_cornerRadius};
    Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return length(outside) + std::min(std::max(d.x, d.y), 0.0f) - a_cornerRadius;
}

float sdPolygon(Vec2 a_p, const std::vector<Vec2>& a_v)
{
    float d = dot(a_p - a_v[0], a_p - a_v[0]);
    float s = 1;
    for (size_t i = 0, j = a_v.size() - 1; i < a_v.size(); j = i, ++i)
    {
        Vec2 e = a_v[j] - a_v[i];
        Vec2 w = a_p - a_v[i];
        // The clamp keeps the nearest point between the edge's two ends. Neighbouring corners must
        // differ, because their squared distance is the divisor.
        Vec2 b = w - e * clamp01(dot(w, e) / dot(e, e));
        d = std::min(d, dot(b, b));
        // Each edge crossing the point's horizontal ray flips the sign, whichever way the corners
        // wind. Pairing >= with < counts a corner level with the point only once.
        bool c1 = a_p.y >= a_v[i].y, c2 = a_p.y < a_v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

std::vector<Vec2> regularPolygon(Vec2 a_centre, float a_radius, int a_corners, float a_rotation)
{
    std::vector<Vec2> v;
    for (int i = 0; i < a_corners; ++i)
        v.push_back(a_centre + rotate(Vec2{0, -a_radius}, a_rotation + 6.2831853f * i / a_corners));
    return v;
}

std::vector<Vec2> starPolygon(Vec2 a_centre, float a_outer, float a_inner, int a_points, float a_rotation)
{
    std::vector<Vec2> v;
    // Even corners are outer and odd ones inner, so five points give ten corners 36 degrees apart.
    for (int i = 0; i < 2 * a_points; ++i)
        v.push_back(a_centre +
                    rotate(Vec2{0, -(i % 2 ? a_inner : a_outer)}, a_rotation + 3.14159265f * i / a_points));
    return v;
}

// The heart of two arcs meeting in a point, pointing down, a_size its width.
float sdHeart(Vec2 a_p, Vec2 a_centre, float a_size)
{
    float k = 1.0f / a_size * 1.2f;
    // Folds the heart onto its right half and turns y upwards, with the tip at the origin. For
    // size 28.5 the tip lies 0.55 / k, about 13 pixels, below a_centre.
    Vec2 p{std::fabs(a_p.x - a_centre.x) * k, (a_centre.y - a_p.y) * k + 0.55f};
    float d;
    if (p.y + p.x > 1)
        d = length(p - Vec2{0.25f, 0.75f}) - 0.35355339f;
    else
    {
        Vec2 a = p - Vec2{0, 1};
        Vec2 b = p - Vec2{1, 1} * (0.5f * std::max(p.x + p.y, 0.0f));
        d = std::sqrt(std::min(dot(a, a), dot(b, b))) * (p.x - p.y > 0 ? 1.0f : -1.0f);
    }
    return d / k;
}

// A drop: a circle at the bottom narrowing to a rounded tip a_height above its centre.
float sdDrop(Vec2 a_p, Vec2 a_bottomCentre, float a_radius, float a_tipRadius, float a_height)
{
    Vec2 p{std::fabs(a_p.x - a_bottomCentre.x), a_bottomCentre.y - a_p.y};
    // a_height must exceed the difference of the radii, or the square root below has no real
    // result.
    float b = (a_radius - a_tipRadius) / a_height;
    float a = std::sqrt(1 - b * b);
    float k = dot(p, Vec2{-b, a});
    // k is the position along the straight side: before its start the bottom circle is nearest,
    // past its end the tip circle.
    if (k < 0)
        return length(p) - a_radius;
    if (k > a * a_height)
        return length(p - Vec2{0, a_height}) - a_tipRadius;
    return dot(p, Vec2{a, b}) - a_radius;
}

// One dimension of the exact squared Euclidean distance transform (lower envelope of
// parabolas); a_f holds 0 at feature samples and a large value elsewhere.
static void distance1d(const std::vector<double>& a_f, std::vector<double>& a_d, int a_n)
{
    std::vector<int> v(a_n);
    std::vector<double> z(a_n + 1);
    int k = 0;
    v[0] = 0;
    z[0] = -1e300;
    z[1] = 1e300;
    // Where the parabolas of two samples cross: zeros at 0 and 3 meet at 9 / 6 = 1.5.
    auto meet = [&](int q, int r) { return ((a_f[q] + double(q) * q) - (a_f[r] + double(r) * r)) / (2.0 * (q - r)); };
    for (int q = 1; q < a_n; ++q)
    {
        double s = meet(q, v[k]);
        // Drops parabolas the new one hides. The huge negative z[0] stops this before k falls
        // below 0.
        while (s <= z[k])
            s = meet(q, v[--k]);
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = 1e300;
    }
    k = 0;
    for (int q = 0; q < a_n; ++q)
    {
        while (z[k + 1] < q)
            ++k;
        double dq = double(q - v[k]);
        a_d[q] = dq * dq + a_f[v[k]];
    }
}

// Distance in samples from every sample to the nearest sample where a_inside is true.
static std::vector<float> distanceTo(const std::vector<uint8_t>& a_inside, int a_width, int a_height)
{
    // Finite, so that meet never subtracts infinities; without any feature sample the distances
    // come out near 1e6.
    const double far = 1e12;
    std::vector<double> grid(a_inside.size());
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = a_inside[i] ? 0 : far;
    int longest = std::max(a_width, a_height);
    std::vector<double> f(longest), d(longest);
    // Columns first, then rows over their squared results, which adds both axes before the root is
    // taken.
    for (int x = 0; x < a_width; ++x)
    {
        for (int y = 0; y < a_height; ++y)
            f[y] = grid[size_t(y) * a_width + x];
        distance1d(f, d, a_height);
        for (int y = 0; y < a_height; ++y)
            grid[size_t(y) * a_width + x] = d[y];
    }
    std::vector<float> distance(a_inside.size());
    for (int y = 0; y < a_height; ++y)
    {
        for (int x = 0; x < a_width; ++x)
            f[x] = grid[size_t(y) * a_width + x];
        distance1d(f, d, a_width);
        for (int x = 0; x < a_width; ++x)
            distance[size_t(y) * a_width + x] = float(std::sqrt(d[x]));
    }
    return distance;
}

void fieldFromCoverage(Field& a_field, const std::vector<uint8_t>& a_coverage, int a_width, int a_height,
                       float a_scale)
{
    std::vector<uint8_t> inside(a_coverage.size()), outside(a_coverage.size());
    for (size_t i = 0; i < a_coverage.size(); ++i)
    {
        inside[i] = a_coverage[i] >= 128;
        outside[i] = !inside[i];
    }
    std::vector<float> toInside = distanceTo(inside, a_width, a_height);
    std::vector<float> toOutside = distanceTo(outside, a_width, a_height);
    a_field.m_width = a_width;
    a_field.m_height = a_height;
    a_field.m_scale = a_scale;
    a_field.m_values.resize(a_coverage.size());
    // The edge lies half a sample beyond the last sample on either side of it.
    for (size_t i = 0; i < a_coverage.size(); ++i)
        a_field.m_values[i] = (inside[i] ? 0.5f - toOutside[i] : toInside[i] - 0.5f) / a_scale;
}

float sampleField(const Field& a_field, Vec2 a_p)
{
    // Samples sit at pixel centres: at scale 4, x = 1 becomes 3.5, midway between samples 3 and 4.
    float fx = a_p.x * a_field.m_scale - 0.5f, fy = a_p.y * a_field.m_scale - 0.5f;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) {
        // Points beyond the grid take the nearest border sample's value.
        x = std::clamp(x, 0, a_field.m_width - 1);
        y = std::clamp(y, 0, a_field.m_height - 1);
        return a_field.m_values[size_t(y) * a_field.m_width + x];
    };
    float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}
