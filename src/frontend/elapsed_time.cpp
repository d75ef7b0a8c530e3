/*
 * Turns the shared counter readings into seconds, and seconds into the text shown for one run or
 * for several. Start, end and frequency must be stored before the elapsed time is asked for.
 */
#include "frontend/elapsed_time.h"

#include "jobs/jobs.h"

#include <algorithm>
#include <cstdio>

double ElapsedSeconds()
{
    LONGLONG start = g_counterStart.load();
    // Zero marks a reading not yet taken, which gives 0.0.
    if (start == 0 || g_counterEnd == 0)
        return 0.0;
    LONGLONG ticks = g_counterEnd - start;
    return static_cast<double>(ticks) / static_cast<double>(g_counterFrequency);
}

void FormatSeconds(char* text, std::size_t size, double seconds)
{
    sprintf_s(text, size, "%f", seconds);
}

std::string TimeSpreadText(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    std::size_t n = seconds.size();
    // Needs sorted, non-empty input: 1, 2, 4, 10 gives (2 + 4) / 2 = 3.
    double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    char min[kTimeTextSize], middle[kTimeTextSize], max[kTimeTextSize];
    FormatSeconds(min, sizeof min, seconds.front());
    FormatSeconds(middle, sizeof middle, median);
    FormatSeconds(max, sizeof max, seconds.back());
    return std::string("min ") + min + " median " + middle + " max " + max + " over " +
           std::to_string(n) + (n == 1 ? " run" : " runs");
}

void FormatElapsedTime(char* text, std::size_t size)
{
    FormatSeconds(text, size, ElapsedSeconds());
}
