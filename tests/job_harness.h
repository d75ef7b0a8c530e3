// What the job tests need from the platform, on either one: a window that
// collects the notices posted to it, and a record of the message boxes shown.
// On Linux the console backend keeps both; on Windows (under Wine) a real
// message-only window and a helper thread that reads and dismisses each box.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

HWND CreateNoticeWindow();
void DestroyNoticeWindow(HWND window);
// The next notice already posted to window, without waiting.
bool TakeNotice(HWND window, UINT& message);

struct BoxRecord {
    std::string caption;
    std::string text;
    bool errorIcon;
};
// Every box shown (and dismissed) since the last call, oldest first.
std::vector<BoxRecord> TakeMessageBoxes();
