#include "frontend/elapsed_time.h"

#include "jobs/jobs.h"

#include <cstdio>

double ElapsedSeconds()
{
    LONGLONG start = g_counterStart.load();
    if (start == 0 || g_counterEnd == 0)
        return 0.0;
    LONGLONG ticks = g_counterEnd - start;
    return static_cast<double>(ticks) / static_cast<double>(g_counterFrequency);
}

void FormatSeconds(char* text, std::size_t size, double seconds)
{
    sprintf_s(text, size, "%f", seconds);
}

void FormatElapsedTime(char* text, std::size_t size)
{
    FormatSeconds(text, size, ElapsedSeconds());
}
