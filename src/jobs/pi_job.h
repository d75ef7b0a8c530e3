// The pi^1000 job: the 498 digits of its integer part, exact, from MPFR.
#pragma once

#include "platform/win32.h"

#include <cstdint>

#include <mpfr.h>

// Publishes the digits in g_piDigits and posts WM_PI_DONE. Dialog thread only:
// MPFR's caches and flags are process-wide and unguarded.
void CalculatePiDigits(HWND dialog);

// x <- pi^1000 at precision p (at least 2), by a fixed sequence of roundings.
void PiPow1000(mpfr_t x, std::uint32_t p);

// 1 if some character in text[pos, len) is not '0', else 0.
int HasNonZeroDigit(const char* text, std::uint32_t pos, std::uint32_t len);

// The tail test of a pass: 1 if digits, the integer digits followed by
// fractionDigits digits after the point, has a digit other than '0' from the
// 5th to the last after the point, else 0.
int TailHasNonZeroDigit(const char* digits, std::uint32_t fractionDigits);

// Bits that a pass asking for fractionDigits digits after the point computes with.
std::uint32_t EstimatePrecision(mpfr_t x, std::uint32_t fractionDigits);
