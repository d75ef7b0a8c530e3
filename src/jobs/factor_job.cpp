#include "jobs/factor_job.h"

#include "jobs/jobs.h"
#include "texts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

constexpr unsigned long kIterationConstant = 1;  // c of y <- y^2 - c
constexpr unsigned long kBatchSize = 7;          // steps between two gcds
// The first value of rand() on a fresh thread of the Windows C runtime, which
// seeded this search there; a constant keeps each number's factor the same everywhere.
constexpr unsigned long kRandomSeed = 41;
constexpr int kPrimalityRounds = 30;
// mpz_get_str writes mpz_sizeinbase + 2 bytes (sign and NUL), and sizeinbase
// may count one digit too many.
constexpr int kDivisorTextBufferSize = kLongestNumberText + 1 + 2;
static_assert(kFactorTextSize <= kDivisorTextBufferSize);

// Brent's search never ends on these, so they are refused before it starts.
struct NoDivisorPossible {};
struct NumberIsPrime {};

// A GMP integer that is initialised with its owner and cleared with it.
class Integer {
public:
    Integer() { mpz_init(value_); }
    // Initialised by parsing text in base 10, which may fail: see Parsed().
    explicit Integer(const char* text) : parsed_(mpz_init_set_str(value_, text, 10) == 0) {}
    ~Integer() { mpz_clear(value_); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;

    operator mpz_ptr() { return value_; }
    operator mpz_srcptr() const { return value_; }
    mpz_srcptr operator->() const { return value_; }  // GMP's macros, mpz_cmp_ui among them, use ->
    bool Parsed() const { return parsed_; }

private:
    mpz_t value_;
    bool parsed_ = true;
};

class RandomState {
public:
    explicit RandomState(unsigned long seed)
    {
        gmp_randinit_default(state_);
        gmp_randseed_ui(state_, seed);
    }
    ~RandomState() { gmp_randclear(state_); }
    RandomState(const RandomState&) = delete;
    RandomState& operator=(const RandomState&) = delete;
    operator __gmp_randstate_struct*() { return state_; }

private:
    gmp_randstate_t state_;
};

// The state of one search. The work integers come first: they are
// initialised before the parse, as the search has always done it.
struct RhoSearch {
    explicit RhoSearch(const char* numberText) : n(numberText) {}

    Integer c, m, x0, y, x, ys, r, k, q, g;
    Integer square, shifted, product, difference, draw, batchLength, step;
    Integer n;
};

void CheckNumber(RhoSearch& s)
{
    if (!s.n.Parsed())
        throw std::runtime_error(kInvalidNumberMessage);
    // Only the magnitude has divisors worth reporting; the sign would let |n|
    // itself pass for a factor.
    mpz_abs(s.n, s.n);
    if (mpz_cmp_ui(s.n, 1) <= 0)
        throw NoDivisorPossible();
    if (mpz_probab_prime_p(s.n, kPrimalityRounds) != 0)
        throw NumberIsPrime();
}

void Step(RhoSearch& s, mpz_ptr value)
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
    for (mpz_set_ui(s.step, 0); mpz_cmp(s.step, s.batchLength) < 0; mpz_add_ui(s.step, s.step, 1)) {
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
bool RunAttempt(RhoSearch& s, RandomState& random)
{
    mpz_urandomm(s.draw, random, s.n);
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

void Search(RhoSearch& s, RandomState& random)
{
    mpz_set_ui(s.c, kIterationConstant);
    mpz_set_ui(s.m, kBatchSize);
    mpz_set_ui(s.x0, 1);
    while (!RunAttempt(s, random)) {
    }
}

void PublishFactor(mpz_srcptr divisor)
{
    char text[kDivisorTextBufferSize];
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
    // Both are cleared when they go, after the notice and the handlers: the
    // integers first, then the random state if the search came to make it.
    std::optional<RandomState> random;
    RhoSearch search(numberText);
    try {
        CheckNumber(search);
        random.emplace(kRandomSeed);
        Search(search, *random);
        PublishFactor(search.g);
        PostMessageA(dialog, WM_FACTOR_DONE, 0, 0);
    } catch (const NumberIsPrime&) {
        MessageBoxA(nullptr, kNumberIsPrimeText, kErrorCaption, MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, kFactorErrorText, kErrorCaption, MB_ICONERROR);
    }
}

DWORD WINAPI FactorThreadProc(LPVOID parameter)
{
    g_counterStart.store(ReadPerformanceCounter());
    std::unique_ptr<FactorRequest> request(static_cast<FactorRequest*>(parameter));
    FindFactorPollardRho(request->hDialog, request->numberText);
    return 0;  // the request goes here
}
