// The jobs against their cost floors: the same library calls in a bare loop,
// with machine-word counters and nothing around them.
#include "frontend/factor_run.h"
#include "jobs/factor_job.h"
#include "jobs/jobs.h"
#include "jobs/pi_job.h"
#include "platform/console/console_backend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

// The default number, and one whose search takes about a second.
const char* const kSemiprimes[] = {"28156293808444714733245429", "2100000000000634100000000003293"};

// Brent's search as the job runs it, written as one plain function. With
// wordCounters false it makes exactly the job's library calls, counters
// included; with true its loop counters are machine words, which shows what
// the job's unbounded counters cost.
template <bool wordCounters>
void BareBrentSearch(const char* numberText, mpz_t g)
{
    mpz_t n, c, m, x0, y, x, ys, q, r, k, length, counter;
    mpz_t square, shifted, product, difference, draw;
    mpz_init_set_str(n, numberText, 10);
    mpz_inits(c, m, x0, y, x, ys, q, r, k, length, counter, square, shifted, product, difference,
              draw, nullptr);
    gmp_randstate_t random;
    gmp_randinit_default(random);
    gmp_randseed_ui(random, 41);
    mpz_set_ui(c, 1);
    mpz_set_ui(m, 7);
    mpz_set_ui(x0, 1);
    auto step = [&](mpz_t v) {
        mpz_mul(square, v, v);
        mpz_sub(shifted, square, c);
        mpz_mod(v, shifted, n);
    };
    // for (counter = 0; counter < limit; ++counter) body()
    auto repeat = [&](mpz_t limit, auto body) {
        if constexpr (wordCounters) {
            for (unsigned long i = 0, end = mpz_get_ui(limit); i < end; ++i)
                body();
        } else {
            for (mpz_set_ui(counter, 0); mpz_cmp(counter, limit) < 0;
                 mpz_add_ui(counter, counter, 1))
                body();
        }
    };
    for (;;) {
        mpz_urandomm(draw, random, n);
        mpz_add(x0, draw, x0);
        mpz_mod(x0, x0, n);
        mpz_set_ui(r, 1);
        mpz_set_ui(q, 1);
        mpz_set(y, x0);
        do {
            mpz_set(x, y);
            repeat(r, [&] { step(y); });
            mpz_set_ui(k, 0);
            do {
                mpz_set(ys, y);
                mpz_sub(length, r, k);
                if (mpz_cmp(m, length) < 0)
                    mpz_set(length, m);
                repeat(length, [&] {
                    step(y);
                    mpz_sub(difference, x, y);
                    mpz_abs(difference, difference);
                    mpz_mul(product, q, difference);
                    mpz_mod(q, product, n);
                });
                mpz_gcd(g, q, n);
                mpz_add(k, k, m);
            } while (mpz_cmp(k, r) < 0 && mpz_cmp_ui(g, 1) <= 0);
            mpz_mul_ui(r, r, 2);
        } while (mpz_cmp_ui(g, 1) == 0);
        if (mpz_cmp(g, n) == 0) {
            do {
                step(ys);
                mpz_sub(difference, x, ys);
                mpz_abs(difference, difference);
                mpz_gcd(g, difference, n);
            } while (mpz_cmp_ui(g, 1) <= 0);
        }
        if (mpz_cmp(g, n) != 0)
            break;
    }
    gmp_randclear(random);
    mpz_clears(n, c, m, x0, y, x, ys, q, r, k, length, counter, square, shifted, product,
               difference, draw, nullptr);
}

// The job as Factor runs it: a worker thread, its notice, its divisor.
void FactorJob(benchmark::State& state)
{
    const char* number = kSemiprimes[state.range(0)];
    HWND window = console::CreateMessageWindow();
    std::string divisor;
    for (auto _ : state) {
        FactorRun run = RunFactorJob(window, number, console::WaitForMessageUntil);
        if (run.end != FactorEnd::Divisor)
            state.SkipWithError("no divisor");
        divisor = run.divisor;
    }
    console::DestroyMessageWindow(window);
    state.SetLabel(std::string(number) + " -> " + divisor);
}

template <bool wordCounters>
void FactorFloor(benchmark::State& state)
{
    const char* number = kSemiprimes[state.range(0)];
    mpz_t g;
    mpz_init(g);
    for (auto _ : state)
        BareBrentSearch<wordCounters>(number, g);
    char text[130];
    state.SetLabel(std::string(number) + " -> " + mpz_get_str(text, 10, g));
    mpz_clear(g);
}

// The job's MPFR call sequence for its single pass, estimate included.
void BarePiDigits(char* digits)
{
    mpfr_t x;
    mpfr_init(x);
    mpfr_set_prec(x, 32);
    mpfr_set_d(x, 3.3219280948873626, MPFR_RNDU);
    mpfr_mul_ui(x, x, 14, MPFR_RNDU);
    mpfr_add_ui(x, x, 1663, MPFR_RNDU);
    PiPow1000(x, static_cast<std::uint32_t>(mpfr_get_ui(x, MPFR_RNDU)));
    mpfr_exp_t exponent;
    char* s = mpfr_get_str(nullptr, &exponent, 10, 512, x, MPFR_RNDN);
    std::memcpy(digits, s, 498);
    mpfr_free_str(s);
    mpfr_clear(x);
}

// range(0) == 0: every run meets an empty pi cache, as the first press does.
void EmptyPiCacheForAColdRun(benchmark::State& state)
{
    if (state.range(0) != 0)
        return;
    state.PauseTiming();
    mpfr_free_cache();
    state.ResumeTiming();
}

void PiJob(benchmark::State& state)
{
    HWND window = console::CreateMessageWindow();
    for (auto _ : state) {
        EmptyPiCacheForAColdRun(state);
        CalculatePiDigits(window);
        UINT message;
        console::PeekMessage(window, message);
    }
    console::DestroyMessageWindow(window);
}

void PiFloor(benchmark::State& state)
{
    char digits[499] = {};
    for (auto _ : state) {
        EmptyPiCacheForAColdRun(state);
        BarePiDigits(digits);
        benchmark::DoNotOptimize(digits);
    }
}

}  // namespace

BENCHMARK(FactorJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(FactorFloor<false>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(FactorFloor<true>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(PiJob)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PiFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
