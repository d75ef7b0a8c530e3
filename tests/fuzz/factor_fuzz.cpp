// libFuzzer target: the factor job's handling of the text it is given, with
// an oracle for each outcome. Every reported divisor d has 1 < d < |n| and
// divides n; a text is refused exactly when GMP's parser refuses it (or it
// names 0, 1 or -1); a prime is reported as one; nothing crashes.
// Numbers without a prime factor below kSmallFactorBound are judged but not
// searched, since the search may take a very long time on them.
#include "frontend/factor_run.h"
#include "jobs/jobs.h"
#include "platform/console/console_backend.h"
#include "texts.h"

#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long kSmallFactorBound = 4096;

// On standard output: the run closes standard error, where every refusal's box goes.
void Fail(const std::string& text, const char* what)
{
    std::printf("factor job on \"%s\": %s\n", text.c_str(), what);
    std::fflush(stdout);
    std::abort();
}

bool HasSmallFactor(const mpz_t n)
{
    for (unsigned long d = 2; d < kSmallFactorBound; ++d)
        if (mpz_divisible_ui_p(n, d))
            return true;
    return false;
}

enum class Expected { Refusal, Prime, Divisor };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The front ends hand over at most 127 characters, ended by a NUL.
    std::string text(reinterpret_cast<const char*>(data),
                     std::min<std::size_t>(size, kLongestNumberText));
    text.resize(std::strlen(text.c_str()));

    mpz_t n;
    bool parses = mpz_init_set_str(n, text.c_str(), 10) == 0;
    mpz_abs(n, n);
    Expected expected;
    if (!parses || mpz_cmp_ui(n, 1) <= 0)
        expected = Expected::Refusal;
    else if (mpz_probab_prime_p(n, 30))
        expected = Expected::Prime;
    else
        expected = Expected::Divisor;
    if (expected == Expected::Divisor && !HasSmallFactor(n)) {
        mpz_clear(n);
        return 0;
    }

    console::TakeMessageBoxes();
    HWND window = console::CreateMessageWindow();
    FactorRun run = RunFactorJob(window, text.c_str(), console::WaitForMessageUntil);
    for (UINT message; console::WaitForMessage(window, message);)
        Fail(text, "a second notice");
    console::DestroyMessageWindow(window);
    bool notice = run.end == FactorEnd::Divisor;
    std::vector<console::MessageBoxRecord> boxes = console::TakeMessageBoxes();

    if (expected == Expected::Divisor) {
        if (!notice || !boxes.empty())
            Fail(text, "no divisor for a composite");
        const std::string& divisor = run.divisor;
        mpz_t d;
        if (mpz_init_set_str(d, divisor.c_str(), 10) != 0 || divisor[0] == '0' ||
            divisor.find_first_not_of("0123456789") != std::string::npos)
            Fail(text, "the divisor is not plain digits");
        if (mpz_cmp_ui(d, 1) <= 0 || mpz_cmp(d, n) >= 0 || !mpz_divisible_p(n, d))
            Fail(text, "not a proper divisor");
        mpz_clear(d);
    } else {
        const char* box = expected == Expected::Prime ? kNumberIsPrimeText : kFactorErrorText;
        if (notice || boxes.size() != 1 || boxes[0].text != box)
            Fail(text, expected == Expected::Prime ? "a prime not reported as one"
                                                   : "a refusal that differs from GMP's parser");
    }
    mpz_clear(n);
    return 0;
}
