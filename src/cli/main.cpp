// mpdemo-cli: the dialog's jobs from a terminal, on the console backend.
#include "cli/command_line.h"
#include "frontend/elapsed_time.h"
#include "frontend/factor_run.h"
#include "jobs/jobs.h"
#include "jobs/pi_job.h"
#include "platform/console/console_backend.h"
#include "platform/posix/kernel.h"
#include "texts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmp.h>
#include <mpfr.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimedOut = 124;

// What a command did: the result, each run's seconds, or what went wrong.
struct Outcome {
    int exitCode = 0;
    std::string result;
    std::vector<double> seconds;
    std::string error;
    bool errorShown = false;  // as a box, which the console backend writes to stderr
};

bool StderrIsATerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

// "Working... 12 s" on one line of a terminal while a job runs; erased when done.
class SignOfLife {
public:
    ~SignOfLife()
    {
        if (shown_)
            std::fputs("\r\033[K", stderr);
    }
    void Show(int seconds)
    {
        if (!enabled_)
            return;
        std::fprintf(stderr, "\rWorking... %d s", seconds);
        std::fflush(stderr);
        shown_ = true;
    }

private:
    bool enabled_ = StderrIsATerminal();
    bool shown_ = false;
};

std::string LastBoxText()
{
    std::vector<console::MessageBoxRecord> boxes = console::TakeMessageBoxes();
    return boxes.empty() ? std::string() : boxes.back().text;
}

// One factor job, started as the dialog starts it; without a divisor the job
// has shown its error box (on standard error).
Outcome FactorOnce(const std::string& numberText, const Options& options)
{
    FactorRunLimits limits;
    if (options.timeout)
        limits.giveUpAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(*options.timeout));
    SignOfLife signOfLife;
    limits.eachSecond = [&](int seconds) { signOfLife.Show(seconds); };
    HWND window = console::CreateMessageWindow();
    FactorRun run = RunFactorJob(window, numberText.c_str(), console::WaitForMessageUntil, limits);
    if (run.end == FactorEnd::TimedOut)
        return {kTimedOut, "", {}, "No divisor found within " + options.timeoutText + " s"};
    Outcome outcome;
    switch (run.end) {
    case FactorEnd::Divisor:
        outcome = {0, run.divisor, {run.seconds}, "", false};
        break;
    case FactorEnd::Box:
        outcome = {1, "", {}, LastBoxText(), true};
        break;
    default:
        outcome = {1, "", {}, "Cannot start the factor thread", false};
    }
    // Let the worker finish its clean-up before the next run or the end.
    for (UINT message; console::WaitForMessage(window, message);) {
    }
    console::DestroyMessageWindow(window);
    return outcome;
}

Outcome PiOnce()
{
    Outcome outcome;
    HWND window = console::CreateMessageWindow();
    g_counterStart.store(ReadPerformanceCounter());
    CalculatePiDigits(window);
    UINT message;
    bool done = console::PeekMessage(window, message) && message == WM_PI_DONE;
    console::DestroyMessageWindow(window);
    if (!done)
        return {1, "", {}, "No notice from the pi job"};
    g_counterEnd = ReadPerformanceCounter();
    outcome.seconds.push_back(ElapsedSeconds());
    outcome.result = g_piDigits;
    return outcome;
}

// The same job runs after run, as one run does; the result is the last one's.
template <typename Job>
Outcome Repeat(int runs, Job job)
{
    Outcome all;
    for (int run = 0; run < runs; ++run) {
        Outcome one = job();
        all.exitCode = one.exitCode;
        all.result = one.result;
        all.error = one.error;
        all.errorShown = one.errorShown;
        all.seconds.insert(all.seconds.end(), one.seconds.begin(), one.seconds.end());
        if (one.exitCode != 0)
            break;
    }
    return all;
}

std::string Seconds(double seconds)
{
    char text[kTimeTextSize];
    FormatSeconds(text, sizeof text, seconds);
    return text;
}

void PrintTimes(const std::vector<double>& seconds, bool repeated)
{
    std::string times = repeated ? TimeSpreadText(seconds) : Seconds(seconds.front());
    std::fprintf(stderr, "Time (s): %s\n", times.c_str());
}

nlohmann::json Versions()
{
    return {{"mpfr", mpfr_get_version()}, {"mpir", IntegerLibraryVersion()}, {"gmp", gmp_version}};
}

int Report(const std::string& command, const std::optional<std::string>& input,
           const Outcome& outcome, const Options& options)
{
    if (options.json) {
        nlohmann::json report = {{"command", command}};
        if (input)
            report["input"] = *input;
        if (outcome.exitCode == 0)
            report["result"] = outcome.result;
        else
            report["error"] = outcome.error;
        report["seconds"] = outcome.seconds;
        report["versions"] = Versions();
        // Texts are single bytes as the program shows them; others become U+FFFD.
        std::puts(report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        return outcome.exitCode;
    }
    if (outcome.exitCode != 0) {
        if (!outcome.errorShown)
            std::fprintf(stderr, "%s\n", outcome.error.c_str());
        return outcome.exitCode;
    }
    PrintTimes(outcome.seconds, options.repeat > 0);
    std::printf("%s\n", outcome.result.c_str());
    return 0;
}

int ShowVersions(const Options& options)
{
    if (options.json) {
        nlohmann::json report = {{"command", "versions"}, {"versions", Versions()}};
        std::puts(report.dump().c_str());
        return 0;
    }
    std::printf("MPFR Version: %s\n", mpfr_get_version());
    std::printf("MPIR Version: %s\n", IntegerLibraryVersion());
    std::printf("GMP Compatible Version: %s\n", gmp_version);
    return 0;
}

// Whether everything written to the stream reached it; errno says why not.
bool Delivered(FILE* stream)
{
    errno = 0;
    return std::fflush(stream) == 0 && !std::ferror(stream);
}

// A line that did not reach its reader (a full disk, a closed pipe) is a
// failure: the result on standard output, or the time, a refusal or an
// error on standard error. It is said on the stream that still takes it.
int CheckOutputWritten(int result)
{
    bool outDelivered = Delivered(stdout);
    int outError = errno;
    bool errDelivered = Delivered(stderr);
    int errError = errno;
    if (outDelivered && errDelivered)
        return result;
    auto say = [](FILE* stream, const char* name, int error) {
        std::fprintf(stream, "mpdemo-cli: cannot write to %s: %s\n", name,
                     error ? std::strerror(error) : "write error");
        std::fflush(stream);
    };
    if (!outDelivered)
        say(stderr, "standard output", outError);
    else
        say(stdout, "standard error", errError);
    return 1;
}

int Factor(const std::string& numberText, const Options& options)
{
    if (numberText.size() > static_cast<std::size_t>(kLongestNumberText))
        return Report("factor", numberText, {1, "", {}, kNumberTooLongText}, options);
    int runs = std::max(options.repeat, 1);
    Outcome outcome = Repeat(runs, [&] { return FactorOnce(numberText, options); });
    if (outcome.exitCode == kTimedOut) {
        // The worker cannot be cancelled; the process ends under it, once
        // the report is out (or said not to be).
        int exitCode = CheckOutputWritten(Report("factor", numberText, outcome, options));
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return Report("factor", numberText, outcome, options);
}

int CalculatePi(const Options& options)
{
    Outcome outcome = Repeat(std::max(options.repeat, 1), PiOnce);
    return Report("pi", std::nullopt, outcome, options);
}

int ShowVersion()
{
    std::printf("mpdemo-cli (mpdemo) %s\n"
                "Copyright (C) 2026 The mpdemo developers.\n"
                "License MIT: the LICENSE file that comes with it.\n"
                "Built with GMP %s and MPFR %s.\n",
                MPDEMO_VERSION, gmp_version, mpfr_get_version());
    return 0;
}

// A wrong command line: what was wrong, where to read more, exit code 2.
int CommandLineError(const std::string& what)
{
    std::fprintf(stderr, "mpdemo-cli: %s\nTry 'mpdemo-cli --help'.\n", what.c_str());
    return 2;
}

int RunCommand(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "help") {
        PrintUsage();
        return 0;
    }
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.ask) {
    case CommandLine::Ask::kHelp:
        PrintUsage();
        return 0;
    case CommandLine::Ask::kVersion:
        return ShowVersion();
    case CommandLine::Ask::kWrong:
        return CommandLineError(line.wrong);
    case CommandLine::Ask::kRun:
        break;
    }
    const Options& options = line.options;
    if (std::optional<std::string> wrong = CheckCommand(options))
        return CommandLineError(*wrong);
    const std::vector<std::string>& words = options.arguments;
    if (words[0] == "versions")
        return ShowVersions(options);
    if (words[0] == "factor")
        return Factor(words.size() == 2 ? words[1] : kDefaultNumberText, options);
    return CalculatePi(options);
}

}  // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_counterFrequency = frequency.QuadPart;
    return CheckOutputWritten(RunCommand(argc, argv));
}
