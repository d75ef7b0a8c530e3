// Under LeakSanitizer: nothing a job allocates outlives it.
#include "jobs/factor_job.h"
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
    FindFactorPollardRho(window, "28156293808444714733245429");
    FindFactorPollardRho(window, "not a number");
    FindFactorPollardRho(window, "97");
    auto* request = new FactorRequest{window, "12345"};
    FactorThreadProc(request);  // releases the request
    CalculatePiDigits(window);
    console::DestroyMessageWindow(window);
    console::TakeMessageBoxes();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "needs the AddressSanitizer build";
#endif
}

}  // namespace
