// How a front end without a dialog waits on the window its jobs post their
// notices to. Each platform a front end or test runs on gives one such wait:
// the console backend, and the Windows job tests' own message-only window.
#pragma once

#include "platform/win32.h"

#include <chrono>

enum class NoticeWait { Notice, NoMoreNotices, TimedOut };

// The next notice posted to window; NoMoreNotices once none can come (the
// job has shown its box instead); TimedOut at until.
using NoticeWaiter = NoticeWait (*)(HWND window, UINT& message,
                                    std::chrono::steady_clock::time_point until);
