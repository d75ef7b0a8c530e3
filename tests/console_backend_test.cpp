// The console backend's windows, threads and counter.
#include "platform/console/console_backend.h"
#include "platform/posix/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Two different messages go to one window, so the test sees both that they keep their posting
// order and that each window has its own queue.
TEST(ConsoleBackend, NoticesReachOnlyLiveWindowsInOrder)
{
    HWND first = console::CreateMessageWindow();
    HWND second = console::CreateMessageWindow();
    EXPECT_NE(first, second);
    EXPECT_TRUE(PostMessageA(first, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostMessageA(first, WM_USER + 2, 0, 0));
    UINT message = 0;
    EXPECT_FALSE(console::PeekMessage(second, message));
    ASSERT_TRUE(console::PeekMessage(first, message));
    EXPECT_EQ(message, UINT{WM_USER + 1});
    ASSERT_TRUE(console::PeekMessage(first, message));
    EXPECT_EQ(message, UINT{WM_USER + 2});

    console::DestroyMessageWindow(first);
    EXPECT_FALSE(PostMessageA(first, WM_USER + 1, 0, 0));
    EXPECT_FALSE(PostMessageA(nullptr, WM_USER + 1, 0, 0));
    // A wait on a destroyed window has to return FALSE; if it blocked, the test would hang here.
    EXPECT_FALSE(console::WaitForMessage(first, message));
    console::DestroyMessageWindow(second);
}

std::atomic<int> g_threadRuns{0};
// Needs no atomic: it is set before CreateThread starts the thread that reads it.
HWND g_threadWindow;

// Adds to the counter before posting, so the run is already counted when the message arrives. The
// parameter points into the test's stack, so the thread must read it while the test is still
// running.
DWORD WINAPI PostOnce(LPVOID parameter)
{
    g_threadRuns.fetch_add(*static_cast<int*>(parameter));
    PostMessageA(g_threadWindow, WM_USER + 7, 0, 0);
    return 0;
}

TEST(ConsoleBackend, CreateThreadRunsTheRoutineAndWaitEndsWithTheThreads)
{
    g_threadWindow = console::CreateMessageWindow();
    int increment = 3;
    HANDLE thread = CreateThread(nullptr, 0, PostOnce, &increment, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    // Closing the handle does not stop the thread: its message is still expected below.
    EXPECT_TRUE(CloseHandle(thread));
    UINT message = 0;
    ASSERT_TRUE(console::WaitForMessage(g_threadWindow, message));
    EXPECT_EQ(message, UINT{WM_USER + 7});
    // The one message has been taken, so this wait can end only by finding that no thread is left
    // to post another.
    EXPECT_FALSE(console::WaitForMessage(g_threadWindow, message));
    EXPECT_EQ(RunningThreadCount(), 0);
    EXPECT_EQ(g_threadRuns.load(), 3);
    console::DestroyMessageWindow(g_threadWindow);
}

DWORD WINAPI SleepBriefly(LPVOID)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}

// Run in a child process: drops root, then raises two threads. Exit code 0
// when both calls said FALSE with ERROR_ACCESS_DENIED.
int RaiseTwoThreadsAsAnOrdinaryUser()
{
    rlimit none{0, 0};
    setrlimit(RLIMIT_NICE, &none);
    // Changing all three user ids leaves no saved root id to return to. Code 3 tells a failed drop
    // from a wrong result, which gives 1.
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0)
        return 3;
    int refused = 0;
    for (int i = 0; i < 2; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, SleepBriefly, nullptr, 0, nullptr);
        if (!SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST) &&
            GetLastError() == ERROR_ACCESS_DENIED)
            ++refused;
        CloseHandle(thread);
    }
    // The caller leaves through _Exit, which need not flush streams, and buffered output would
    // then escape the check for silence.
    std::fflush(stderr);
    return refused == 2 ? 0 : 1;
}

// An ordinary user may not raise a thread above the process: the call says
// FALSE with the reason for GetLastError, and prints nothing, since the
// program has no log and its caller ignores the result.
TEST(PosixKernel, RefusedPriorityReturnsFalseWithTheReasonAndPrintsNothing)
{
#ifdef MPDEMO_UNDER_EMULATOR
    GTEST_SKIP() << "the child re-executes this program, which qemu-user cannot do unless "
                    "registered with binfmt";
#endif
    // This style runs the program anew for the child, so it inherits no threads from earlier
    // tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(RaiseTwoThreadsAsAnOrdinaryUser()), ::testing::ExitedWithCode(0), "^$");
}

TEST(ConsoleBackend, CounterRunsForwardAtItsFrequency)
{
    LARGE_INTEGER frequency, before, after;
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    QueryPerformanceCounter(&before);
    QueryPerformanceCounter(&after);
    EXPECT_GT(before.QuadPart, 0);
    // Equality is allowed, since two readings may fall on the same count.
    EXPECT_GE(after.QuadPart, before.QuadPart);
}

TEST(ConsoleBackend, SprintfSFormatsFixedPointAndRefusesOverflow)
{
    char text[100];
    EXPECT_EQ(sprintf_s(text, sizeof text, "%f", 0.1234567), 8);
    EXPECT_STREQ(text, "0.123457");
    sprintf_s(text, sizeof text, "%f", 1e20);
    EXPECT_STREQ(text, "100000000000000000000.000000");
    char small[4];
    // "1.000000" needs 9 bytes with its terminator and only 4 are given: the result is -1 and an
    // empty string, not a cut "1.0".
    EXPECT_EQ(sprintf_s(small, sizeof small, "%f", 1.0), -1);
    EXPECT_STREQ(small, "");
}

}  // namespace
