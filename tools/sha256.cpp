/*
 * Computes SHA-256 digests as lower-case hex, of a string or of a file read in pieces. Both entry
 * points make a fresh Sha256, pass the bytes to update, which runs compress on each full 64-byte
 * block, and end with finish, which pads the data through update as well. That spends the state,
 * so one Sha256 serves one digest.
 */
#include "sha256.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

const uint32_t c_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// a_n has to lie between 1 and 31, as a shift by 32 is undefined; the calls here use 2 to 25.
uint32_t rotr(uint32_t a_x, int a_n)
{
    return (a_x >> a_n) | (a_x << (32 - a_n));
}

struct Sha256
{
    uint32_t m_h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Holds the m_used bytes not compressed yet; update leaves m_used below 64.
    unsigned char m_block[64];
    size_t m_used = 0;
    uint64_t m_bytes = 0;
};

void compress(Sha256& a_s, const unsigned char* a_p)
{
    uint32_t w[64];
    // Words are read big-endian whatever the machine: the bytes 61 62 63 80 in hex become
    // 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(a_p[4 * i]) << 24 | uint32_t(a_p[4 * i + 1]) << 16 | uint32_t(a_p[4 * i + 2]) << 8 | a_p[4 * i + 3];
    for (int i = 16; i < 64; ++i)
    {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    memcpy(v, a_s.m_h, sizeof v);
    for (int i = 0; i < 64; ++i)
    {
        uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
        uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
        uint32_t t1 = v[7] + s1 + ch + c_k[i] + w[i];
        uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
        uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        uint32_t t2 = s0 + maj;
        // Moves the words up by one, after t1 and t2 were taken from the old values. v[4] now
        // holds the old v[3].
        memmove(v + 1, v, 7 * sizeof(uint32_t));
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; ++i)
        a_s.m_h[i] += v[i];
}

void update(Sha256& a_s, const unsigned char* a_p, size_t a_n)
{
    a_s.m_bytes += a_n;
    while (a_n > 0)
    {
        // With 60 bytes waiting and 10 given, 4 complete the block and 6 start the next.
        size_t take = 64 - a_s.m_used < a_n ? 64 - a_s.m_used : a_n;
        memcpy(a_s.m_block + a_s.m_used, a_p, take);
        a_s.m_used += take;
        a_p += take;
        a_n -= take;
        if (a_s.m_used == 64)
        {
            compress(a_s, a_s.m_block);
            a_s.m_used = 0;
        }
    }
}

std::string finish(Sha256& a_s)
{
    // Taken before the padding, because update counts the padding bytes too.
    uint64_t bits = a_s.m_bytes * 8;
    unsigned char pad = 0x80;
    update(a_s, &pad, 1);
    unsigned char zero = 0;
    // Leaves 8 bytes for the length. A 3-byte message gets 52 zeros after the 0x80; after 60 bytes
    // the zeros fill the last 3 places of this block and 56 of the next.
    while (a_s.m_used != 56)
        update(a_s, &zero, 1);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = (unsigned char)(bits >> (56 - 8 * i));
    update(a_s, length, 8);
    char hex[65];
    for (int i = 0; i < 8; ++i)
        snprintf(hex + 8 * i, 9, "%08x", a_s.m_h[i]);
    return std::string(hex, 64);
}

}  // namespace

std::string sha256Hex(const std::string& a_bytes)
{
    Sha256 s;
    update(s, reinterpret_cast<const unsigned char*>(a_bytes.data()), a_bytes.size());
    return finish(s);
}

bool sha256File(const std::string& a_path, std::string& a_digest)
{
    FILE* file = fopen(a_path.c_str(), "rb");
    if (!file)
        return false;
    Sha256 s;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        update(s, buffer, n);
    // fread returns 0 at the end and on an error alike, and this tells them apart. On an error
    // a_digest is left as it was.
    bool ok = !ferror(file);
    fclose(file);
    if (ok)
        a_digest = finish(s);
    return ok;
}
