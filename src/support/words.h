// Reading text by words, lines and whole numbers as a std::istream's >> and std::getline do
// in the "C" locale, without iostreams: the save file, the kept game and the moves file are
// read through this, so the page's C++ library carries no stream or locale machinery (most
// of what it would hold).
//
// A word or a number first skips white space (space, \t, \n, \v, \f, \r); a word then runs
// to the next white space, a number is an optional sign and decimal digits up to the first
// other character. A read that meets the end of the text marks it ended, as a stream's
// eofbit; a read that finds nothing fails and so does every read after it, as a stream's
// failbit; every read after the end fails too. On failure a number is set as a stream sets
// it: 0 when no digits came, the type's limit when the value does not fit, left alone when
// only white space was left.
// Limits: no other base, no grouping, no floating point.
// Beside them, whole numbers read from a C string as sscanf's %d and %u read them (the
// sprite sheets and the records file), and a float as strtof reads it (the kept game's
// time), without the C library's scanf and strtof and the long-double scanning they link.
#pragma once

#include <cstddef>
#include <string>

struct Words
{
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    bool m_ended = false;
    bool m_failed = false;
};

// Over a_size bytes at a_data, which must outlive the reads.
Words wordsOf(const char* a_data, size_t a_size);
Words wordsOf(const std::string& a_text);

// Neither ended nor failed (a stream's good()).
bool wordsGood(const Words& a_words);
bool readWord(Words& a_words, std::string& a_word);
// One character after the white space (>> char).
bool readChar(Words& a_words, char& a_char);
bool readInt(Words& a_words, int& a_value);
bool readLongLong(Words& a_words, long long& a_value);
// The text up to the next "\n" (taken, not kept) or the end; false only at the end.
bool readLine(Words& a_words, std::string& a_line);

// sscanf's %d and %u at a_at, which moves past what was read: white space skipped, an
// optional sign, decimal digits (at least one, else false and nothing is stored). A value
// that does not fit is taken as glibc takes it: %d saturates at 64 bits and keeps the low
// 32, %u saturates its magnitude at 2^64 - 1, negates it, and keeps the low 32.
bool scanInt(const char*& a_at, int& a_value);
bool scanUnsigned(const char*& a_at, unsigned& a_value);
// White space skipped, then a_literal if it is there (a scanf format's " =" and the like).
bool scanLiteral(const char*& a_at, char a_literal);
// Nothing but white space left (a format's " %c" finding nothing).
bool scanEnd(const char*& a_at);
// strtof in the "C" locale at a_at, which moves past what strtof takes: white space skipped,
// an optional sign, then decimal digits with an optional point and exponent, a hexadecimal
// "0x" form with an optional binary exponent, "inf", "infinity" or "nan" with an optional
// "(letters, digits, _)", letter case ignored. The value is rounded to the nearest float, ties
// to even; too large is infinity, too small is zero. false, a_at left as it was and nothing
// stored, when strtof converts nothing. Limits: errno is not set, a NaN's text in parentheses
// is not read (the NaN is the quiet one, with the sign given).
bool scanFloat(const char*& a_at, float& a_value);
