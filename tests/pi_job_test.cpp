#include "job_harness.h"
#include "jobs/jobs.h"
#include "jobs/pi_job.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs the job as the dialog does; returns how many WM_PI_DONE it posted.
int RunPiJob()
{
    HWND window = CreateNoticeWindow();
    CalculatePiDigits(window);
    int notices = 0;
    for (UINT message; TakeNotice(window, message);) {
        EXPECT_EQ(message, WM_PI_DONE);
        ++notices;
    }
    DestroyNoticeWindow(window);
    return notices;
}

TEST(PiJob, PublishesTheIntegerPartOfPiToThe1000th)
{
    const std::string reference = ReadPiReference();
    ASSERT_EQ(reference.size(), 498u);
    std::memset(g_piDigits, 'x', sizeof g_piDigits);  // the run must clear what was there

    EXPECT_EQ(RunPiJob(), 1);
    EXPECT_EQ(std::string(g_piDigits), reference);
    for (std::size_t i = reference.size(); i < sizeof g_piDigits; ++i)
        ASSERT_EQ(g_piDigits[i], '\0') << "byte " << i;

    EXPECT_EQ(RunPiJob(), 1);  // the second run meets MPFR's cached pi
    EXPECT_EQ(std::string(g_piDigits), reference);
}

TEST(PiJob, PrecisionEstimateCoversTheDigitsAsked)
{
    struct Case {
        std::uint32_t fractionDigits, bits;
    };
    const Case cases[] = {{14, 1710}, {24, 1743}, {34, 1776}, {44, 1810}, {54, 1843}};
    mpfr_t x;
    mpfr_init(x);
    for (const Case& row : cases)
        EXPECT_EQ(EstimatePrecision(x, row.fractionDigits), row.bits) << "d=" << row.fractionDigits;
    mpfr_clear(x);
}

TEST(PiJob, RoundingToTheIntegerDigitsAloneWouldBeWrong)
{
    // The fraction of pi^1000 is above one half: the job's extra digits are what
    // keeps the last integer digit from being rounded up.
    const std::string reference = ReadPiReference();
    mpfr_t x;
    mpfr_init(x);
    PiPow1000(x, 1710);
    mpfr_exp_t exponent;
    char* rounded = mpfr_get_str(nullptr, &exponent, 10, 498, x, MPFR_RNDN);
    char* wide = mpfr_get_str(nullptr, &exponent, 10, 512, x, MPFR_RNDN);
    EXPECT_EQ(exponent, 498);
    EXPECT_NE(std::string(rounded), reference);
    EXPECT_EQ(std::string(wide, 498), reference);
    EXPECT_GE(wide[498], '5');
    mpfr_free_str(rounded);
    mpfr_free_str(wide);
    mpfr_clear(x);
}

TEST(HasNonZeroDigit, LooksOnlyInsideTheRange)
{
    struct Case {
        const char* text;
        std::uint32_t pos, len;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"", 0, 0, 0},        // empty range
        {"123", 3, 3, 0},     // pos == len reads nothing
        {"123", 5, 2, 0},     // pos > len reads nothing
        {"0000", 0, 4, 0},    // zeros only
        {"0001", 0, 4, 1},    // last one counts
        {"1000", 1, 4, 0},    // before pos is not looked at
        {"00009", 0, 4, 0},   // at len is not looked at
        {"0a00", 0, 4, 1},    // any character but '0' counts
        {"00 0", 0, 4, 1},
        {"9000000050", 4, 10, 1},
    };
    // clang-format on
    for (const Case& row : cases)
        EXPECT_EQ(HasNonZeroDigit(row.text, row.pos, row.len), row.expected)
            << '"' << row.text << "\" [" << row.pos << ", " << row.len << ")";
}

TEST(PiJob, TailTestLooksFromTheFifthToTheLastFractionDigit)
{
    // 498 integer digits, then d = 14 after the point; one character past them
    // that the test must not read. Index 498 is the first digit after the point.
    constexpr std::uint32_t d = 14;
    struct Case {
        int nonZeroAt;  // -1: none
        int expected;
    };
    const Case cases[] = {
        {-1, 0},             // all zeros: not conclusive
        {0, 0},   {497, 0},  // in the integer part
        {498, 0}, {501, 0},  // the 1st and 4th digits after the point are not examined
        {502, 1},            // the 5th is
        {511, 1},            // the last, the d-th
        {512, 0},            // past the digits asked for
    };
    for (const Case& row : cases) {
        std::string digits(498 + d + 1, '0');
        if (row.nonZeroAt >= 0)
            digits[row.nonZeroAt] = '7';
        EXPECT_EQ(TailHasNonZeroDigit(digits.c_str(), d), row.expected)
            << "non-zero digit at index " << row.nonZeroAt;
    }
}

}  // namespace
