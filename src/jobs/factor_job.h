// The factor job: Brent's variant of Pollard's rho on GMP integers, run on a
// worker thread of its own for each request.
#pragma once

#include "jobs/jobs.h"
#include "platform/win32.h"

#include <gmp.h>

constexpr int kNumberTextSize = kLongestNumberText + 1;  // and the terminator

// The worker's input; the worker owns it from its start and releases it.
struct FactorRequest {
    HWND hDialog;
    char numberText[kNumberTextSize];
};

DWORD WINAPI FactorThreadProc(LPVOID parameter);

// Publishes a divisor of the number in g_factorText and posts WM_FACTOR_DONE,
// or shows an error box and posts nothing.
void FindFactorPollardRho(HWND dialog, const char* numberText);

// y <- (y^2 - c) mod n, with the work integers square and shifted.
void RhoStep(mpz_t y, const mpz_t c, const mpz_t n, mpz_t square, mpz_t shifted);
