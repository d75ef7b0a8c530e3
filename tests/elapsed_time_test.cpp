// The time text that both front ends show after a job.
#include "frontend/elapsed_time.h"
#include "jobs/jobs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ElapsedTime, SecondsBetweenTheReadingsWithSixDecimals)
{
    struct Case {
        LONGLONG start, end, frequency;
        const char* expected;
    };
    // The text is (end - start) / frequency: 10000000 ticks at 10000000 a second make one second,
    // and an end before the start keeps its minus sign.
    const Case cases[] = {
        {1000000000, 2500000000, 1000000000, "1.500000"},
        {1, 123456701, 1000000000, "0.123457"},  // rounded, not cut
        {7, 7, 1000000000, "0.000000"},
        {50000000, 60000000, 10000000, "1.000000"},  // the usual Windows frequency
        {2000000000, 1000000000, 1000000000, "-1.000000"},
        // A reading of 0 means no reading: nothing to subtract.
        {0, 5000000000, 1000000000, "0.000000"},
        {5000000000, 0, 1000000000, "0.000000"},
    };
    // FormatElapsedTime takes its readings from these three globals, which each row overwrites.
    // Storing the old values back after the loop keeps the last row out of later tests in the same
    // process. The check is an EXPECT, so a failing row still reaches that restore.
    const LONGLONG savedStart = g_counterStart.load(), savedEnd = g_counterEnd,
                   savedFrequency = g_counterFrequency;
    for (const Case& row : cases) {
        g_counterStart.store(row.start);
        g_counterEnd = row.end;
        g_counterFrequency = row.frequency;
        char text[kTimeTextSize];
        FormatElapsedTime(text, sizeof text);
        EXPECT_EQ(std::string(text), row.expected)
            << "start " << row.start << ", end " << row.end << ", frequency " << row.frequency;
    }
    g_counterStart.store(savedStart);
    g_counterEnd = savedEnd;
    g_counterFrequency = savedFrequency;
}

TEST(ElapsedTime, SpreadOfRepeatedRunsIsMinMedianMax)
{
    struct Case {
        std::vector<double> seconds;
        const char* expected;
    };
    // Runs may come in any order. An even count has no middle run, so the median is the mean of
    // two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
    const Case cases[] = {
        {{0.25}, "min 0.250000 median 0.250000 max 0.250000 over 1 run"},
        {{3, 1, 2}, "min 1.000000 median 2.000000 max 3.000000 over 3 runs"},
        {{4, 1, 3, 2}, "min 1.000000 median 2.500000 max 4.000000 over 4 runs"},
        {{0.5, 0.1, 0.9, 0.3, 0.7}, "min 0.100000 median 0.500000 max 0.900000 over 5 runs"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(TimeSpreadText(row.seconds), row.expected);
}

}  // namespace
