// Many factor workers at once, started as the dialog starts them.
#include "frontend/factor_worker.h"
#include "jobs/factor_job.h"
#include "jobs/jobs.h"
#include "platform/console/console_backend.h"
#include "platform/posix/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The test accepts either factor of a number, so it does not depend on which one the search
// reaches first.
struct Job {
    const char* number;
    std::set<std::string> divisors;  // every proper divisor the search may return
};

// The numbers run from one digit to 26. 18446744073709551617 is 2^64 + 1, just too large for 64
// bits, and 4, a square, has a single proper divisor.
const Job kJobs[] = {
    {"15", {"3", "5"}},
    {"4", {"2"}},
    {"1000000016000000063", {"1000000007", "1000000009"}},
    {"28156293808444714733245429", {"4830936082807", "5828330850547"}},
    {"18446744073709551617", {"274177", "67280421310721"}},
};

TEST(FactorWorkers, EachPostsItsOwnNoticeAndTheSlotHoldsOneWholeDivisor)
{
    // The empty text counts as valid because the reader may look before the first worker has
    // stored its divisor.
    std::set<std::string> valid = {""};
    for (const Job& job : kJobs)
        valid.insert(job.divisors.begin(), job.divisors.end());
    {
        // This has to happen before the reader starts, or a divisor left by an earlier test could
        // be counted as a mixed text.
        std::lock_guard<std::mutex> guard(g_factorTextLock);
        std::memset(g_factorText, 0, sizeof g_factorText);
    }
    g_counterStart.store(0);

    std::atomic<bool> running{true};
    std::atomic<int> mixedTexts{0};
    // The reader copies the text under the lock and looks it up after releasing it, so the workers
    // are held up only briefly. Had 274177 overwritten just the start of 67280421310721, it would
    // see 27417721310721, which is not in the set.
    std::thread reader([&] {
        while (running.load()) {
            std::string seen;
            {
                std::lock_guard<std::mutex> guard(g_factorTextLock);
                seen = g_factorText;
            }
            if (!valid.count(seen))
                mixedTexts.fetch_add(1);
        }
    });

    constexpr int kRounds = 8;
    HWND window = console::CreateMessageWindow();
    int started = 0;
    // No round waits for the one before, so the 8 * 5 = 40 workers can overlap.
    for (int round = 0; round < kRounds; ++round)
        for (const Job& job : kJobs)
            started += StartFactorWorker(window, job.number) ? 1 : 0;
    ASSERT_EQ(started, kRounds * static_cast<int>(std::size(kJobs)));

    int notices = 0;
    for (UINT message; console::WaitForMessage(window, message);) {
        EXPECT_EQ(message, WM_FACTOR_DONE);
        ++notices;
    }
    // The reader uses locals of this test by reference, so it must be joined before they go, and
    // before mixedTexts is judged.
    running.store(false);
    reader.join();
    console::DestroyMessageWindow(window);

    EXPECT_EQ(notices, started);
    EXPECT_EQ(mixedTexts.load(), 0);
    EXPECT_NE(g_counterStart.load(), 0);
    std::lock_guard<std::mutex> guard(g_factorTextLock);
    // Once all notices are in, the empty text that the reader tolerated no longer passes.
    EXPECT_TRUE(valid.count(g_factorText) && g_factorText[0] != '\0') << g_factorText;
}

TEST(FactorWorkers, NoticeToAClosedWindowIsLost)
{
    HWND closed = console::CreateMessageWindow();
    console::DestroyMessageWindow(closed);
    // A window made after it must not take its handle, nor its notice.
    HWND live = console::CreateMessageWindow();
    EXPECT_NE(live, closed);
    ASSERT_TRUE(StartFactorWorker(closed, "15"));
    // The worker must post into the void and end normally.
    for (int wait = 0; RunningThreadCount() != 0 && wait < 1000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 1000 waits of 10 ms, about 10 s. PeekMessage below does not wait, so
    // its answer means something only if the worker has ended by now.
    EXPECT_EQ(RunningThreadCount(), 0);
    UINT message;
    EXPECT_FALSE(console::PeekMessage(live, message)) << "the notice reached another window";
    console::DestroyMessageWindow(live);
}

// The nice value of each thread of this process but the calling one.
std::vector<int> OtherThreadsNiceValues()
{
    std::vector<int> values;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // The entries of this directory are named by thread id, so the caller's own is recognised
        // by gettid().
        if (task.path().filename() == std::to_string(gettid()))
            continue;
        std::ifstream file(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Fields after the command name in parentheses: state is field 3, nice field 19.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        // The command name may itself hold spaces or parentheses, hence the cut at the last one;
        // the 2 skips it and the space after it.
        std::string field;
        // Each read overwrites field, so after 17 reads, fields 3 to 19, it holds the nice value.
        for (int i = 3; i <= 19 && fields >> field; ++i) {
        }
        if (fields)
            values.push_back(std::stoi(field));
    }
    return values;
}

TEST(FactorWorkers, WorkerRunsTwoStepsAboveTheProcess)
{
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, 0);
    rlimit limit{};
    // The lowest nice value this limit permits is 20 minus the limit. With the process at 0 the
    // worker needs -2: a limit of 22 just allows it, a limit of 0 does not.
    getrlimit(RLIMIT_NICE, &limit);
    if (geteuid() != 0 && 20 - static_cast<int>(limit.rlim_cur) > processNice - 2)
        GTEST_SKIP() << "this user may not raise a thread's priority";
    HWND window = console::CreateMessageWindow();
    ASSERT_TRUE(StartFactorWorker(window, "28156293808444714733245429"));  // about 0.3 s
    bool raised = false;
    // The raised priority shows only while the worker lives, so the threads are sampled every 200
    // microseconds or so until one is seen at the expected value.
    for (int wait = 0; !raised && RunningThreadCount() != 0 && wait < 5000; ++wait) {
        for (int nice : OtherThreadsNiceValues())
            raised = raised || nice == processNice - 2;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(raised) << "no thread ran at nice " << processNice - 2;
    UINT message;
    while (console::WaitForMessage(window, message)) {
    }
    console::DestroyMessageWindow(window);
}

}  // namespace
