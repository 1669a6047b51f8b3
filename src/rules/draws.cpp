#include "draws.h"

namespace
{

const int c_degree = 31;
const int c_discarded = 310;
const uint64_t c_modulus = 2147483647;  // 2^31 - 1

struct Powers
{
    uint64_t m_of[c_degree];  // 16807^k modulo 2^31 - 1
};

constexpr Powers powersOf16807()
{
    Powers powers{};
    uint64_t power = 1;
    for (int k = 0; k < c_degree; ++k)
    {
        powers.m_of[k] = power;
        power = power * 16807 % c_modulus;
    }
    return powers;
}

constexpr Powers c_powers = powersOf16807();

}  // namespace

void seedDraws(RandomDraws& a_draws, unsigned a_seed)
{
    // glibc keeps the seed as a signed word and steps the minimal standard generator with
    // Schrage's method, which gives 16807 * r modulo 2^31 - 1 in 0 ... 2^31 - 2 even for a
    // negative first word; so word k is the seed times 16807^k, each worked out on its own.
    int32_t first = int32_t(a_seed == 0 ? 1u : a_seed);
    int64_t reduced = int64_t(first) % int64_t(c_modulus);
    uint64_t seed = uint64_t(reduced < 0 ? reduced + int64_t(c_modulus) : reduced);
    uint32_t r[c_degree + 3 + c_discarded];
    r[0] = uint32_t(first);
    for (int k = 1; k < c_degree; ++k)
        r[k] = uint32_t(seed * c_powers.m_of[k] % c_modulus);
    for (int k = c_degree; k < c_degree + 3; ++k)
        r[k] = r[k - c_degree];
    // r[i - 3], r[i - 2], r[i - 1] ride in registers, three chains side by side.
    const int end = c_degree + 3 + c_discarded;
    uint32_t a = r[c_degree], b = r[c_degree + 1], c = r[c_degree + 2];
    int i = c_degree + 3;
    for (; i + 2 < end; i += 3)
    {
        a += r[i - c_degree];
        b += r[i + 1 - c_degree];
        c += r[i + 2 - c_degree];
        r[i] = a;
        r[i + 1] = b;
        r[i + 2] = c;
    }
    for (; i < end; ++i)
        r[i] = r[i - c_degree] + r[i - 3];
    for (int k = end - c_degree; k < end; ++k)
        a_draws.m_words[k % c_degree] = r[k];
    a_draws.m_next = end % c_degree;
}
