#include "frontend/factor_run.h"
#include "job_harness.h"
#include "jobs/factor_job.h"
#include "jobs/jobs.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <gmp.h>

namespace {

constexpr const char* kDefaultNumber = "28156293808444714733245429";

struct JobOutcome {
    int notices = 0;
    std::string factorText;
    std::vector<BoxRecord> boxes;
};

// Zeroes the whole slot first, so nothing of an earlier text remains behind the new one. The text
// and its terminator must fit in kFactorTextSize bytes. Takes the lock itself, so the caller must
// not already hold it.
void SetFactorText(const char* text)
{
    std::lock_guard<std::mutex> guard(g_factorTextLock);
    std::memset(g_factorText, 0, sizeof g_factorText);
    std::strcpy(g_factorText, text);
}

// Runs the job as the dialog does, on a worker, and collects what it left
// behind once the worker has ended.
JobOutcome RunJob(const std::string& text)
{
    // The result is dropped so that boxes from earlier runs are not counted as this run's.
    TakeMessageBoxes();
    HWND window = CreateNoticeWindow();
    FactorRun run = RunFactorJob(window, text.c_str(), WaitForNotice);
    EXPECT_NE(run.end, FactorEnd::NotStarted);
    JobOutcome outcome;
    // A run that ended with a divisor stands for one notice, and LateNotices adds those still
    // found afterwards. A total of 1 therefore rules out a duplicate, and 0 means that no notice
    // came at all. The count needs the window, so it comes before the window is destroyed.
    outcome.notices = (run.end == FactorEnd::Divisor) + LateNotices(window);
    DestroyNoticeWindow(window);
    std::lock_guard<std::mutex> guard(g_factorTextLock);
    outcome.factorText = g_factorText;
    if (run.end == FactorEnd::Divisor) {
        EXPECT_EQ(run.divisor, outcome.factorText);
    }
    outcome.boxes = TakeMessageBoxes();
    return outcome;
}

// A proper divisor of |n|, written as plain decimal digits.
void ExpectProperDivisorText(const std::string& numberText, const std::string& factorText)
{
    // An empty text would pass the digit check below, since find_first_not_of finds nothing in it.
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_FALSE(factorText.empty());
    EXPECT_EQ(factorText.find_first_not_of("0123456789"), std::string::npos) << factorText;
    EXPECT_NE(factorText[0], '0') << factorText;
    mpz_t n, g;
    mpz_init_set_str(n, numberText.c_str(), 10);
    // Without the absolute value, a negative number would fail the size check: 5 is not less than
    // -15. Base 10 is given explicitly, so the leading zeros of 007007 do not turn it into octal.
    mpz_abs(n, n);
    mpz_init_set_str(g, factorText.c_str(), 10);
    EXPECT_GT(mpz_cmp_ui(g, 1), 0) << factorText;
    EXPECT_LT(mpz_cmp(g, n), 0) << factorText;
    EXPECT_TRUE(mpz_divisible_p(n, g)) << factorText << " does not divide " << numberText;
    mpz_clear(n);
    mpz_clear(g);
}

TEST(FactorJob, YieldsTheReferenceDivisorOfEachCase)
{
    // Includes numbers whose search needs several attempts or the backtrack.
    for (const FactorCase& row : ReadFactorCases()) {
        SCOPED_TRACE(row.number);
        JobOutcome outcome = RunJob(row.number);
        EXPECT_EQ(outcome.notices, 1);
        EXPECT_TRUE(outcome.boxes.empty());
        // Stricter than the check below: another proper divisor of the same number would fail
        // here. A change to the search that alters which divisor it finds first shows up in this
        // test.
        EXPECT_EQ(outcome.factorText, row.divisor);
        ExpectProperDivisorText(row.number, outcome.factorText);
    }
}

TEST(FactorJob, ResultIsAProperDivisorInPlainDigits)
{
    // clang-format off
    const char* numbers[] = {"4", "9", "15", "12345", "1000000", "-15", "-12345", "007007",
                             "18446744073709551617",  // 2^64 + 1
                             kDefaultNumber};
    // clang-format on
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        JobOutcome outcome = RunJob(number);
        EXPECT_EQ(outcome.notices, 1);
        ExpectProperDivisorText(number, outcome.factorText);
    }
}

TEST(FactorJob, SameNumberInAnyAcceptedSpellingGivesTheSameFactor)
{
    // A short search (1000000007 * 1000000009): the spellings are the point.
    const std::string expected = RunJob("1000000016000000063").factorText;
    const char* spellings[] = {"1000000016000000063", "   1000000016000000063",
                               "1000000016000000063   ", "10000 00016 00000 0063",
                               "\t001000000016000000063"};
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(RunJob(spelling).factorText, expected);
    }
    // The search runs on the magnitude, so the sign changes nothing.
    EXPECT_EQ(RunJob("-15").factorText, RunJob("15").factorText);
    // Two separate runs are compared, so this also relies on the search giving the same divisor
    // each time for the same value.
    EXPECT_EQ(RunJob("00015").factorText, RunJob("15").factorText);
}

TEST(FactorJob, LongestAcceptedNumberFitsTheSlot)
{
    std::string number = "1" + std::string(125, '0') + "1";  // 10^126 + 1, 127 digits
    ASSERT_EQ(number.size(), 127u);
    JobOutcome outcome = RunJob(number);
    EXPECT_EQ(outcome.notices, 1);
    ExpectProperDivisorText(number, outcome.factorText);

    // A long result: the table's 127-digit number whose divisor has 112 digits.
    std::vector<FactorCase> cases = ReadFactorCases();
    // Takes the first row that matches, not the maximum. The ASSERT after it keeps the end
    // iterator from being dereferenced when the table has no such row.
    auto longest = std::find_if(cases.begin(), cases.end(), [](const FactorCase& row) {
        return row.number.size() == 127 && row.divisor.size() > 100;
    });
    ASSERT_NE(longest, cases.end());
    // Fills the slot with nines up to its terminator. Any byte the job fails to clear behind the
    // 112 digits then shows up as a '9' in the loop below.
    SetFactorText(std::string(kFactorTextSize - 1, '9').c_str());
    outcome = RunJob(longest->number);
    EXPECT_EQ(outcome.notices, 1);
    EXPECT_EQ(outcome.factorText, longest->divisor);
    std::lock_guard<std::mutex> guard(g_factorTextLock);
    for (std::size_t i = longest->divisor.size(); i < sizeof g_factorText; ++i)
        ASSERT_EQ(g_factorText[i], '\0') << "byte " << i;
}

// Random composites, written as a user might type them, against the divisor
// oracle. MPDEMO_SWEEP_SEED repeats a run; the seed is printed on failure.
TEST(FactorJob, RandomCompositesGiveProperDivisors)
{
    const char* fixed = std::getenv("MPDEMO_SWEEP_SEED");
    const std::uint64_t seed = fixed ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
    SCOPED_TRACE("MPDEMO_SWEEP_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<unsigned long> factor(2, 2000000);
    std::uniform_int_distribution<int> pick(0, 3);
    mpz_t n;
    mpz_init(n);
    for (int i = 0; i < 200; ++i) {
        mpz_set_ui(n, factor(random));
        // pick gives 0 to 3, so the remainder is 0, 1, 2 or 0 and the loop multiplies in one to
        // three more factors. With each factor at least 2, n is always composite. Four factors of
        // at most 2000000 stay below 1.7e25, 26 digits, which fits digits with room for the
        // terminator.
        for (int more = pick(random) % 3; more >= 0; --more)
            mpz_mul_ui(n, n, factor(random));
        char digits[64];
        mpz_get_str(digits, 10, n);
        const std::string spellings[] = {digits, std::string("-") + digits,
                                         std::string("000") + digits, std::string("  ") + digits};
        const std::string& text = spellings[pick(random)];
        SCOPED_TRACE(text);
        JobOutcome outcome = RunJob(text);
        ASSERT_EQ(outcome.notices, 1);
        ASSERT_TRUE(outcome.boxes.empty()) << outcome.boxes[0].text;
        ExpectProperDivisorText(text, outcome.factorText);
        // EXPECT failures and the helper's ASSERT do not end this test, so the loop stops here at
        // the first bad number and still reaches mpz_clear.
        if (HasFailure())
            break;
    }
    mpz_clear(n);
}

TEST(FactorJob, RefusedInputShowsOneBoxAndKeepsThePreviousFactor)
{
    // Malformed text and magnitudes below 2 share one message, while primes get their own. The
    // sign is ignored in that choice: -1 is refused like 1, and -97 is reported as prime like 97.
    struct Case {
        const char* text;
        const char* boxText;
    };
    // clang-format off
    const Case cases[] = {
        {"", "Pollard's Rho error"},       {"   ", "Pollard's Rho error"},
        {"+15", "Pollard's Rho error"},    {"12a45", "Pollard's Rho error"},
        {"0x1F", "Pollard's Rho error"},   {"1.5", "Pollard's Rho error"},
        {"- 15", "Pollard's Rho error"},   {"0", "Pollard's Rho error"},
        {"000", "Pollard's Rho error"},    {"-0", "Pollard's Rho error"},
        {"1", "Pollard's Rho error"},      {"-1", "Pollard's Rho error"},
        {"2", "Number is prime"},          {"97", "Number is prime"},
        {"-97", "Number is prime"},        {"1000000007", "Number is prime"},
        {"170141183460469231731687303715884105727", "Number is prime"},  // 2^127 - 1
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // A known text in the slot shows whether a refused run wrote to it.
        SetFactorText("777");
        JobOutcome outcome = RunJob(c.text);
        EXPECT_EQ(outcome.notices, 0);
        EXPECT_EQ(outcome.factorText, "777");
        // An ASSERT, because the lines below index the first box.
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, c.boxText);
        EXPECT_EQ(outcome.boxes[0].caption, "Error");
        EXPECT_TRUE(outcome.boxes[0].errorIcon);
    }
}

TEST(FactorJob, ShorterFactorLeavesNoTailOfTheLongerOne)
{
    SetFactorText("123456789012345678901234567890");
    JobOutcome outcome = RunJob("15");
    // 15 is 3 * 5, and either factor is a correct answer. Both have one digit, so the other 29
    // digits of the earlier text must be gone.
    EXPECT_TRUE(outcome.factorText == "3" || outcome.factorText == "5") << outcome.factorText;
    std::lock_guard<std::mutex> guard(g_factorTextLock);
    for (std::size_t i = outcome.factorText.size(); i < sizeof g_factorText; ++i)
        ASSERT_EQ(g_factorText[i], '\0') << "byte " << i;
}

int g_waits = 0;

NoticeWait CountedWait(HWND window, UINT& message, std::chrono::steady_clock::time_point until)
{
    ++g_waits;
    return WaitForNotice(window, message, until);
}

// While the job runs, the run sleeps until its notice and wakes once a second
// to count the seconds: never more often, however long the job takes.
TEST(FactorJob, TheRunWakesOnceASecondWhileItWaits)
{
    g_waits = 0;
    int secondsCounted = 0;
    FactorRunLimits limits;
    limits.eachSecond = [&](int) { ++secondsCounted; };
    HWND window = CreateNoticeWindow();
    auto start = std::chrono::steady_clock::now();
    FactorRun run = RunFactorJob(window, kDefaultNumber, CountedWait, limits);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DestroyNoticeWindow(window);
    EXPECT_EQ(run.end, FactorEnd::Divisor);
    int wholeSeconds = static_cast<int>(seconds);
    // Counts against the seconds the run took: a slower machine only allows
    // more. A waiter may return early once a second; the run then waits again.
    EXPECT_LE(g_waits, 2 * (wholeSeconds + 1)) << "over " << seconds << " s";
    EXPECT_LE(secondsCounted, wholeSeconds);
}

TEST(RhoStep, GivesTheLeastNonNegativeResidueOfYSquaredMinusC)
{
    struct Case {
        unsigned long y, n, expected;
    };
    // With c fixed at 1, y = 0 gives 0 - 1 = -1, which must come out as 6 modulo 7 and not as a
    // negative remainder. y = 6 gives 35, a multiple of 7, so 0; y = 10 gives 99, already below
    // 1000.
    const Case cases[] = {{0, 7, 6}, {1, 7, 0}, {3, 7, 1}, {6, 7, 0}, {10, 1000, 99}};
    mpz_t y, c, n, square, shifted;
    mpz_init_set_ui(c, 1);
    mpz_inits(y, n, square, shifted, nullptr);
    for (const Case& row : cases) {
        mpz_set_ui(y, row.y);
        mpz_set_ui(n, row.n);
        // Overwrites y with the result. square and shifted are initialised once and passed again
        // for each row, so what an earlier row left in them must not affect the next.
        RhoStep(y, c, n, square, shifted);
        EXPECT_EQ(mpz_get_ui(y), row.expected) << "y=" << row.y << " n=" << row.n;
    }
    mpz_clears(y, c, n, square, shifted, nullptr);
}

}  // namespace
