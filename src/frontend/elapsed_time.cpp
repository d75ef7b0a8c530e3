#include "frontend/elapsed_time.h"

#include "jobs/jobs.h"

#include <cstdio>

void FormatElapsedTime(char* text, std::size_t size)
{
    double seconds = 0.0;
    LONGLONG start = g_counterStart.load();
    if (start != 0 && g_counterEnd != 0) {
        LONGLONG ticks = g_counterEnd - start;
        seconds = static_cast<double>(ticks) / static_cast<double>(g_counterFrequency);
    }
    sprintf_s(text, size, "%f", seconds);
}
