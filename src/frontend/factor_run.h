// One factor job, run as the dialog's Factor runs it (a worker thread that
// posts its notice to a window) and waited for to its end. mpdemo-cli, the job
// tests, the fuzz target and the benchmark all run their jobs through it.
#pragma once

#include "platform/notice_wait.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

enum class FactorEnd { Divisor, Box, NotStarted, TimedOut };

struct FactorRun {
    FactorEnd end = FactorEnd::NotStarted;
    std::string divisor;  // with Divisor: the text the worker published
    double seconds = 0;   // with Divisor: the common clock's reading, as the dialog shows it
};

struct FactorRunLimits {
    // A divisor that comes at or after this is too late, however close.
    std::optional<std::chrono::steady_clock::time_point> giveUpAt;
    // Called after each whole second of waiting, with the seconds so far.
    std::function<void(int seconds)> eachSecond;
};

FactorRun RunFactorJob(HWND window, const char* numberText, NoticeWaiter wait,
                       const FactorRunLimits& limits = {});
