// The pi job's calls to MPFR, in order and with their arguments, are part of
// its definition: the digits alone would not show a wrong first digit count,
// precision or number of digits asked for. The linker sends the job's calls
// through the wrappers below (-Wl,--wrap), which write each one down and pass
// it on; the list is compared with tests/data/pi_calls.txt.
#include "jobs/jobs.h"
#include "jobs/pi_job.h"
#include "platform/console/console_backend.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <mpfr.h>

namespace {

// Checks the exact sequence of MPFR calls in one run of CalculatePiDigits while the job still
// computes real results. Each wrapper turns its arguments into one line of text with Name and
// Rounding, gives it to Record and forwards to the library. Variables are told apart by address,
// which the init wrappers store in globals before they build their own line. Recording is on only
// around the job's run.
std::vector<std::string> g_calls;
// While this is false the wrappers only forward, so MPFR calls made outside the recorded run leave
// no lines.
bool g_recording = false;
// The names the calls are written with: the job's variable is the first one
// initialised, the power's temporary the one given to mpfr_init2.
const void* g_x = nullptr;
const void* g_t = nullptr;
// The string mpfr_get_str returned last, kept so that mpfr_free_str can be seen to get the same
// pointer.
const char* g_s = nullptr;

std::string Name(const void* variable)
{
    // Addresses differ from run to run, so a fixed letter is written instead. An address that is
    // neither variable prints as "?", which makes a mixed-up operand show in the list.
    return variable == g_x ? "x" : variable == g_t ? "t" : "?";
}

const char* Rounding(mpfr_rnd_t rounding)
{
    return rounding == MPFR_RNDN ? "RNDN" : rounding == MPFR_RNDU ? "RNDU" : "other";
}

void Record(const std::string& call)
{
    if (g_recording)
        g_calls.push_back(call);
}

}  // namespace

extern "C" {

// With --wrap=f the linker binds __real_f to the library's f and sends calls of f to __wrap_f. C
// linkage keeps these names unmangled, which the matching needs.
void __real_mpfr_init(mpfr_ptr);
void __real_mpfr_init2(mpfr_ptr, mpfr_prec_t);
void __real_mpfr_clear(mpfr_ptr);
void __real_mpfr_set_prec(mpfr_ptr, mpfr_prec_t);
int __real_mpfr_set_d(mpfr_ptr, double, mpfr_rnd_t);
int __real_mpfr_mul_ui(mpfr_ptr, mpfr_srcptr, unsigned long, mpfr_rnd_t);
int __real_mpfr_add_ui(mpfr_ptr, mpfr_srcptr, unsigned long, mpfr_rnd_t);
unsigned long __real_mpfr_get_ui(mpfr_srcptr, mpfr_rnd_t);
int __real_mpfr_const_pi(mpfr_ptr, mpfr_rnd_t);
int __real_mpfr_sqr(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
int __real_mpfr_mul(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
char* __real_mpfr_get_str(char*, mpfr_exp_t*, int, size_t, mpfr_srcptr, mpfr_rnd_t);
void __real_mpfr_free_str(char*);

void __wrap_mpfr_init(mpfr_ptr x)
{
    // Only the first mpfr_init of the recorded run claims the name; a second variable would print
    // as "?". The address is stored before Record so that this line already reads "x".
    if (g_recording && !g_x)
        g_x = x;
    Record("mpfr_init(" + Name(x) + ")");
    __real_mpfr_init(x);
}

void __wrap_mpfr_init2(mpfr_ptr x, mpfr_prec_t precision)
{
    // Each mpfr_init2 takes the name over, so a temporary made anew at another address is still
    // written as "t".
    if (g_recording)
        g_t = x;
    Record("mpfr_init2(" + Name(x) + ", " + std::to_string(precision) + ")");
    __real_mpfr_init2(x, precision);
}

void __wrap_mpfr_clear(mpfr_ptr x)
{
    Record("mpfr_clear(" + Name(x) + ")");
    __real_mpfr_clear(x);
}

void __wrap_mpfr_set_prec(mpfr_ptr x, mpfr_prec_t precision)
{
    Record("mpfr_set_prec(" + Name(x) + ", " + std::to_string(precision) + ")");
    __real_mpfr_set_prec(x, precision);
}

int __wrap_mpfr_set_d(mpfr_ptr x, double value, mpfr_rnd_t rounding)
{
    char text[32];
    // Seventeen significant digits tell any two different doubles apart; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    Record("mpfr_set_d(" + Name(x) + ", " + text + ", " + Rounding(rounding) + ")");
    return __real_mpfr_set_d(x, value, rounding);
}

int __wrap_mpfr_mul_ui(mpfr_ptr x, mpfr_srcptr y, unsigned long n, mpfr_rnd_t rounding)
{
    Record("mpfr_mul_ui(" + Name(x) + ", " + Name(y) + ", " + std::to_string(n) + ", " +
           Rounding(rounding) + ")");
    return __real_mpfr_mul_ui(x, y, n, rounding);
}

int __wrap_mpfr_add_ui(mpfr_ptr x, mpfr_srcptr y, unsigned long n, mpfr_rnd_t rounding)
{
    Record("mpfr_add_ui(" + Name(x) + ", " + Name(y) + ", " + std::to_string(n) + ", " +
           Rounding(rounding) + ")");
    return __real_mpfr_add_ui(x, y, n, rounding);
}

unsigned long __wrap_mpfr_get_ui(mpfr_srcptr x, mpfr_rnd_t rounding)
{
    // The call comes before the recording here because its result is part of the line.
    unsigned long value = __real_mpfr_get_ui(x, rounding);
    Record("mpfr_get_ui(" + Name(x) + ", " + Rounding(rounding) + ") = " + std::to_string(value));
    return value;
}

int __wrap_mpfr_const_pi(mpfr_ptr x, mpfr_rnd_t rounding)
{
    Record("mpfr_const_pi(" + Name(x) + ", " + Rounding(rounding) + ")");
    return __real_mpfr_const_pi(x, rounding);
}

int __wrap_mpfr_sqr(mpfr_ptr x, mpfr_srcptr y, mpfr_rnd_t rounding)
{
    Record("mpfr_sqr(" + Name(x) + ", " + Name(y) + ", " + Rounding(rounding) + ")");
    return __real_mpfr_sqr(x, y, rounding);
}

int __wrap_mpfr_mul(mpfr_ptr x, mpfr_srcptr y, mpfr_srcptr z, mpfr_rnd_t rounding)
{
    Record("mpfr_mul(" + Name(x) + ", " + Name(y) + ", " + Name(z) + ", " + Rounding(rounding) +
           ")");
    return __real_mpfr_mul(x, y, z, rounding);
}

char* __wrap_mpfr_get_str(char* text, mpfr_exp_t* exponent, int base, size_t digits, mpfr_srcptr x,
                          mpfr_rnd_t rounding)
{
    // For the two pointers only null or not null is written, since their addresses would not
    // repeat between runs.
    Record(std::string("mpfr_get_str(") + (text ? "buffer" : "null") + ", " +
           (exponent ? "e" : "null") + ", " + std::to_string(base) + ", " + std::to_string(digits) +
           ", " + Name(x) + ", " + Rounding(rounding) + ")");
    char* result = __real_mpfr_get_str(text, exponent, base, digits, x, rounding);
    g_s = result;
    return result;
}

void __wrap_mpfr_free_str(char* text)
{
    // The pointer is compared before the string is released; "?" means that it is not the one last
    // handed out.
    Record(std::string("mpfr_free_str(") + (text == g_s ? "s" : "?") + ")");
    __real_mpfr_free_str(text);
}

}  // extern "C"

namespace {

TEST(PiJobCalls, OneRunMakesTheDefinedCallsInOrder)
{
    std::vector<std::string> expected = ReadDataLines("pi_calls.txt");
    HWND window = console::CreateMessageWindow();
    // Good for one recorded run per process: g_calls is not emptied and g_x is not reset, so a
    // second run would append to the first.
    g_recording = true;
    CalculatePiDigits(window);
    g_recording = false;
    // Comparing whole vectors checks the number and order of the calls as well as their text.
    EXPECT_EQ(g_calls, expected);
    UINT message = 0;
    EXPECT_TRUE(console::PeekMessage(window, message));
    EXPECT_EQ(message, UINT{WM_PI_DONE});
    console::DestroyMessageWindow(window);
}

}  // namespace
