#include "jobs/pi_job.h"

#include "jobs/jobs.h"

#include <cstring>

namespace {

constexpr std::uint32_t kIntegerDigits = 498;  // pi^1000 is about 1.41e497
constexpr std::uint32_t kFirstFractionDigits = 4;
constexpr std::uint32_t kFractionDigitsStep = 10;
constexpr unsigned long kGuardBits = 1663;
constexpr mpfr_prec_t kEstimatePrecision = 32;
// One ulp above the double nearest log2(10), so the estimate never falls short.
constexpr double kBitsPerDigit = 3.3219280948873626;
// The first four fraction digits are not trusted to decide the rounding.
constexpr std::uint32_t kFirstTestedFractionDigit = 4;

}  // namespace

std::uint32_t EstimatePrecision(mpfr_t x, std::uint32_t fractionDigits)
{
    mpfr_set_prec(x, kEstimatePrecision);
    mpfr_set_d(x, kBitsPerDigit, MPFR_RNDU);
    mpfr_mul_ui(x, x, fractionDigits, MPFR_RNDU);
    mpfr_add_ui(x, x, kGuardBits, MPFR_RNDU);
    return static_cast<std::uint32_t>(mpfr_get_ui(x, MPFR_RNDU));
}

void PiPow1000(mpfr_t x, std::uint32_t p)
{
    mpfr_set_prec(x, p);
    mpfr_t t;
    mpfr_init2(t, p);
    mpfr_const_pi(x, MPFR_RNDN);
    for (int i = 0; i < 3; ++i) {  // pi^5, pi^25, pi^125
        mpfr_sqr(t, x, MPFR_RNDN);
        mpfr_sqr(t, t, MPFR_RNDN);
        mpfr_mul(x, x, t, MPFR_RNDN);
    }
    for (int i = 0; i < 3; ++i)  // pi^250, pi^500, pi^1000
        mpfr_sqr(x, x, MPFR_RNDN);
    mpfr_clear(t);
}

// Zeros right behind the point could hide a rounding carried into the
// integer digits, so the pass is trusted only if the tail shows a non-zero digit.
int TailHasNonZeroDigit(const char* digits, std::uint32_t fractionDigits)
{
    return HasNonZeroDigit(digits + kIntegerDigits, kFirstTestedFractionDigit, fractionDigits);
}

int HasNonZeroDigit(const char* text, std::uint32_t pos, std::uint32_t len)
{
    while (pos < len && text[pos] == '0')
        ++pos;
    return pos < len ? 1 : 0;
}

void CalculatePiDigits(HWND dialog)
{
    mpfr_t x;
    mpfr_init(x);
    std::memset(g_piDigits, 0, sizeof g_piDigits);
    std::uint32_t d = kFirstFractionDigits;
    char* s;
    for (;;) {
        d += kFractionDigitsStep;
        PiPow1000(x, EstimatePrecision(x, d));
        mpfr_exp_t exponent;
        s = mpfr_get_str(nullptr, &exponent, 10, d + kIntegerDigits, x, MPFR_RNDN);
        if (TailHasNonZeroDigit(s, d))
            break;
        mpfr_free_str(s);
    }
    std::memcpy(g_piDigits, s, kIntegerDigits);
    mpfr_free_str(s);
    mpfr_clear(x);
    PostMessageA(dialog, WM_PI_DONE, 0, 0);
}
