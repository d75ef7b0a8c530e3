/*
 * Starts a factor worker and turns the wait for its notice into one result. The wait is cut into
 * slices that end at the next whole second or the give-up time, whichever comes first, so progress
 * calls and the time limit need no extra thread.
 */
#include "frontend/factor_run.h"

#include "frontend/elapsed_time.h"
#include "frontend/factor_worker.h"
#include "jobs/jobs.h"

#include <algorithm>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

bool TooLate(const FactorRunLimits& limits)
{
    return limits.giveUpAt && Clock::now() >= *limits.giveUpAt;
}

FactorRun Ended(FactorEnd end)
{
    FactorRun run;
    run.end = end;
    return run;
}

FactorRun DivisorShown()
{
    // ElapsedSeconds works from the global counters, so the end reading must be stored before it
    // is called.
    g_counterEnd = ReadPerformanceCounter();
    FactorRun run = Ended(FactorEnd::Divisor);
    run.seconds = ElapsedSeconds();
    std::lock_guard<std::mutex> guard(g_factorTextLock);
    run.divisor = g_factorText;
    return run;
}

}  // namespace

FactorRun RunFactorJob(HWND window, const char* numberText, NoticeWaiter wait,
                       const FactorRunLimits& limits)
{
    if (!StartFactorWorker(window, numberText))
        return {};
    Clock::time_point start = Clock::now();
    for (int seconds = 0;;) {
        // Deadlines count from start, so time spent in eachSecond adds no drift: after two calls
        // the next is due at start + 3 s.
        Clock::time_point until = start + std::chrono::seconds(seconds + 1);
        if (limits.giveUpAt)
            until = std::min(until, *limits.giveUpAt);
        UINT message = 0;
        NoticeWait waited = wait(window, message, until);
        if (waited == NoticeWait::Notice && message == WM_FACTOR_DONE)
            return TooLate(limits) ? Ended(FactorEnd::TimedOut) : DivisorShown();
        if (waited != NoticeWait::TimedOut)
            return Ended(FactorEnd::Box);
        if (TooLate(limits))
            return Ended(FactorEnd::TimedOut);
        // A wait that timed out early counts no second; the same one is waited for again.
        if (Clock::now() < start + std::chrono::seconds(seconds + 1))
            continue;
        ++seconds;
        if (limits.eachSecond)
            limits.eachSecond(seconds);
    }
}
