// What the job tests need from the platform, on either one: a window that
// collects the notices posted to it, a wait on it for the factor run, and a
// record of the message boxes shown.
// On Linux the console backend keeps both; on Windows (under Wine) a real
// message-only window and a helper thread that reads and dismisses each box.
#pragma once

#include "platform/notice_wait.h"
#include "platform/win32.h"

#include <string>
#include <vector>

HWND CreateNoticeWindow();
void DestroyNoticeWindow(HWND window);
// The next notice already posted to window, without waiting.
bool TakeNotice(HWND window, UINT& message);
// A NoticeWaiter for the factor run: the next notice, or NoMoreNotices once
// the job has shown its box instead.
NoticeWait WaitForNotice(HWND window, UINT& message, std::chrono::steady_clock::time_point until);
// The notices posted after the run's end: on Linux once every worker has
// ended, on Windows those already posted.
int LateNotices(HWND window);

struct BoxRecord {
    std::string caption;
    std::string text;
    bool errorIcon;
};
// Every box shown (and dismissed) since the last call, oldest first.
std::vector<BoxRecord> TakeMessageBoxes();
