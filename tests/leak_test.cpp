// Under LeakSanitizer: nothing a job allocates outlives it.
#include "frontend/factor_run.h"
#include "jobs/pi_job.h"
#include "platform/console/console_backend.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

TEST(Leaks, JobsReleaseEverythingTheyAllocate)
{
#if defined(__SANITIZE_ADDRESS__)
    HWND window = console::CreateMessageWindow();
    // Each on a worker that owns and releases its request; the last wait
    // returns once no worker runs.
    for (const char* number : {"28156293808444714733245429", "not a number", "97", "12345"})
        RunFactorJob(window, number, console::WaitForMessageUntil);
    for (UINT message; console::WaitForMessage(window, message);) {
    }
    CalculatePiDigits(window);
    console::DestroyMessageWindow(window);
    console::TakeMessageBoxes();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "needs the AddressSanitizer build";
#endif
}

}  // namespace
