#include "factor_job.h"

#include "jobs.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr unsigned long kIterationConstant = 1;  // c of y <- y^2 - c
constexpr unsigned long kBatchSize = 7;          // steps between two gcds
// The first value of rand() on a fresh thread of the Windows C runtime, which
// seeded this search there; a constant keeps each number's factor the same everywhere.
constexpr unsigned long kRandomSeed = 41;
constexpr int kPrimalityRounds = 30;

// Brent's search never ends on these, so they are refused before it starts.
struct NoDivisorPossible : std::runtime_error {
    NoDivisorPossible() : std::runtime_error("No non-trivial divisor") {}
};
struct NumberIsPrime : std::runtime_error {
    NumberIsPrime() : std::runtime_error("Number is prime") {}
};

struct RhoSearch {
    mpz_t n, c, m, x0, y, x, ys, r, k, q, g;
    mpz_t square, shifted, product, difference, draw, batchLength, step;
    gmp_randstate_t random;
    bool randomReady = false;
};

void InitSearchIntegers(RhoSearch& s)
{
    for (mpz_ptr value : {s.c, s.m, s.x0, s.y, s.x, s.ys, s.r, s.k, s.q, s.g, s.square,
                          s.shifted, s.product, s.difference, s.draw, s.batchLength, s.step})
        mpz_init(value);
}

void ClearSearch(RhoSearch& s)
{
    for (mpz_ptr value : {s.n, s.c, s.m, s.x0, s.y, s.x, s.ys, s.r, s.k, s.q, s.g, s.square,
                          s.shifted, s.product, s.difference, s.draw, s.batchLength, s.step})
        mpz_clear(value);
    if (s.randomReady)
        gmp_randclear(s.random);
}

void ParseNumber(RhoSearch& s, const char* numberText)
{
    if (mpz_init_set_str(s.n, numberText, 10) != 0)
        throw std::runtime_error("Invalid numner");
    // Only the magnitude has divisors worth reporting; the sign would let |n|
    // itself pass for a factor.
    mpz_abs(s.n, s.n);
    if (mpz_cmp_ui(s.n, 1) <= 0)
        throw NoDivisorPossible();
    if (mpz_probab_prime_p(s.n, kPrimalityRounds) != 0)
        throw NumberIsPrime();
}

void Step(RhoSearch& s, mpz_t value)
{
    RhoStep(value, s.c, s.n, s.square, s.shifted);
}

// q <- q * |x - y| mod n
void AccumulateDifference(RhoSearch& s)
{
    mpz_sub(s.difference, s.x, s.y);
    mpz_abs(s.difference, s.difference);
    mpz_mul(s.product, s.q, s.difference);
    mpz_mod(s.q, s.product, s.n);
}

void AdvanceWithoutComparing(RhoSearch& s)
{
    for (mpz_set_ui(s.step, 0); mpz_cmp(s.step, s.r) < 0; mpz_add_ui(s.step, s.step, 1))
        Step(s, s.y);
}

// Up to m comparison steps, then one gcd for all of them.
void RunBatch(RhoSearch& s)
{
    mpz_set(s.ys, s.y);
    mpz_sub(s.batchLength, s.r, s.k);
    if (mpz_cmp(s.m, s.batchLength) < 0)
        mpz_set(s.batchLength, s.m);
    for (mpz_set_ui(s.step, 0); mpz_cmp(s.step, s.batchLength) < 0;
         mpz_add_ui(s.step, s.step, 1)) {
        Step(s, s.y);
        AccumulateDifference(s);
    }
    mpz_gcd(s.g, s.q, s.n);
    mpz_add(s.k, s.k, s.m);
}

void RunStage(RhoSearch& s)
{
    mpz_set(s.x, s.y);
    AdvanceWithoutComparing(s);
    mpz_set_ui(s.k, 0);
    do
        RunBatch(s);
    while (mpz_cmp(s.k, s.r) < 0 && mpz_cmp_ui(s.g, 1) <= 0);
    mpz_mul_ui(s.r, s.r, 2);
}

// The last batch multiplied in a difference that shares all of n; replay it
// one step at a time from its start to find the first step that shares a factor.
void Backtrack(RhoSearch& s)
{
    do {
        Step(s, s.ys);
        mpz_sub(s.difference, s.x, s.ys);
        mpz_abs(s.difference, s.difference);
        mpz_gcd(s.g, s.difference, s.n);
    } while (mpz_cmp_ui(s.g, 1) <= 0);
}

// One attempt from a new random start; true when g is a proper divisor.
bool RunAttempt(RhoSearch& s)
{
    mpz_urandomm(s.draw, s.random, s.n);
    mpz_add(s.x0, s.draw, s.x0);
    mpz_mod(s.x0, s.x0, s.n);
    mpz_set_ui(s.r, 1);
    mpz_set_ui(s.q, 1);
    mpz_set(s.y, s.x0);
    do
        RunStage(s);
    while (mpz_cmp_ui(s.g, 1) == 0);
    if (mpz_cmp(s.g, s.n) == 0)
        Backtrack(s);
    return mpz_cmp(s.g, s.n) != 0;
}

void Search(RhoSearch& s)
{
    gmp_randinit_default(s.random);
    s.randomReady = true;
    gmp_randseed_ui(s.random, kRandomSeed);
    mpz_set_ui(s.c, kIterationConstant);
    mpz_set_ui(s.m, kBatchSize);
    mpz_set_ui(s.x0, 1);
    while (!RunAttempt(s)) {
    }
}

void PublishFactor(const mpz_t divisor)
{
    // mpz_get_str needs sizeinbase + 2 bytes, and sizeinbase may overcount by one.
    char text[kFactorTextSize + 2];
    mpz_get_str(text, 10, divisor);
    std::lock_guard<std::mutex> guard(g_factorTextLock);
    std::memset(g_factorText, 0, sizeof g_factorText);
    std::memcpy(g_factorText, text, std::min(std::strlen(text), sizeof g_factorText - 1));
}

}  // namespace

void RhoStep(mpz_t y, const mpz_t c, const mpz_t n, mpz_t square, mpz_t shifted)
{
    mpz_mul(square, y, y);
    mpz_sub(shifted, square, c);
    mpz_mod(y, shifted, n);
}

void FindFactorPollardRho(HWND dialog, const char* numberText)
{
    RhoSearch search;
    InitSearchIntegers(search);
    try {
        ParseNumber(search, numberText);
        Search(search);
        PublishFactor(search.g);
        PostMessageA(dialog, WM_FACTOR_DONE, 0, 0);
    } catch (const NumberIsPrime&) {
        MessageBoxA(nullptr, "Number is prime", "Error", MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, "Pollard's Rho error", "Error", MB_ICONERROR);
    }
    ClearSearch(search);
}

DWORD WINAPI FactorThreadProc(LPVOID parameter)
{
    g_counterStart.store(ReadPerformanceCounter());
    auto* request = static_cast<FactorRequest*>(parameter);
    FindFactorPollardRho(request->hDialog, request->numberText);
    delete request;
    return 0;
}
