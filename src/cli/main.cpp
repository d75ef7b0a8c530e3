// mpdemo-cli: the dialog's jobs from a terminal, on the console backend.
#include "jobs/jobs.h"
#include "jobs/pi_job.h"
#include "platform/console/console_backend.h"
#include "frontend/elapsed_time.h"
#include "frontend/factor_worker.h"
#include "texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <gmp.h>
#include <mpfr.h>

namespace {

constexpr const char* kUsage =
    "Usage: mpdemo-cli COMMAND\n"
    "Runs the jobs of the MPIR and MPFR tests dialog in a terminal.\n"
    "\n"
    "Commands:\n"
    "  versions       the library versions\n"
    "  factor [TEXT]  a non-trivial divisor of TEXT (default "
    "28156293808444714733245429)\n"
    "  pi             the 498 digits of the integer part of pi^1000\n"
    "\n"
    "Results go to standard output, the elapsed time and errors to standard error.\n";

void PrintElapsedTime()
{
    g_counterEnd = ReadPerformanceCounter();
    char timeText[kTimeTextSize];
    FormatElapsedTime(timeText, sizeof timeText);
    std::fprintf(stderr, "Time (s): %s\n", timeText);
}

int ShowVersions()
{
    std::printf("MPFR Version: %s\n", mpfr_get_version());
    std::printf("MPIR Version: %s\n", IntegerLibraryVersion());
    std::printf("GMP Compatible Version: %s\n", gmp_version);
    return 0;
}

// Starts the worker as the dialog does, then waits for its notice; without
// one the job has already reported its error box on standard error.
int Factor(const char* numberText)
{
    if (std::strlen(numberText) > static_cast<std::size_t>(kLongestNumberText)) {
        std::fprintf(stderr, "%s\n", kNumberTooLongText);
        return 1;
    }
    HWND window = console::CreateMessageWindow();
    if (!StartFactorWorker(window, numberText)) {
        console::DestroyMessageWindow(window);
        std::fprintf(stderr, "Cannot start the factor thread\n");
        return 1;
    }
    UINT message;
    bool done = console::WaitForMessage(window, message) && message == WM_FACTOR_DONE;
    if (done) {
        PrintElapsedTime();
        std::lock_guard<std::mutex> guard(g_factorTextLock);
        std::printf("%s\n", g_factorText);
    }
    // Let the worker finish its clean-up before the process ends.
    while (console::WaitForMessage(window, message)) {
    }
    console::DestroyMessageWindow(window);
    return done ? 0 : 1;
}

int CalculatePi()
{
    HWND window = console::CreateMessageWindow();
    g_counterStart.store(ReadPerformanceCounter());
    CalculatePiDigits(window);
    UINT message;
    bool done = console::PeekMessage(window, message) && message == WM_PI_DONE;
    console::DestroyMessageWindow(window);
    if (!done)
        return 1;
    PrintElapsedTime();
    std::printf("%s\n", g_piDigits);
    return 0;
}

int RunCommand(int argc, char** argv)
{
    std::string_view command = argc > 1 ? argv[1] : "--help";
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "versions" && argc == 2)
        return ShowVersions();
    if (command == "factor" && argc <= 3)
        return Factor(argc == 3 ? argv[2] : kDefaultNumberText);
    if (command == "pi" && argc == 2)
        return CalculatePi();
    std::fputs(kUsage, stderr);
    return 2;
}

// A result that did not reach its reader (a full disk, a closed pipe) is a failure.
int CheckOutputWritten(int result)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return result;
    std::fprintf(stderr, "mpdemo-cli: cannot write to standard output: %s\n",
                 errno ? std::strerror(errno) : "write error");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_counterFrequency = frequency.QuadPart;
    return CheckOutputWritten(RunCommand(argc, argv));
}
