/*
 * Maps the job tests' harness onto the console backend: windows, notices and waits pass straight
 * through, and box records are converted.
 */
#include "job_harness.h"

#include "platform/console/console_backend.h"

HWND CreateNoticeWindow()
{
    return console::CreateMessageWindow();
}

void DestroyNoticeWindow(HWND window)
{
    console::DestroyMessageWindow(window);
}

bool TakeNotice(HWND window, UINT& message)
{
    return console::PeekMessage(window, message);
}

NoticeWait WaitForNotice(HWND window, UINT& message, std::chrono::steady_clock::time_point until)
{
    return console::WaitForMessageUntil(window, message, until);
}

int LateNotices(HWND window)
{
    // Counting also removes the notices, so a second call does not report them again.
    int notices = 0;
    for (UINT message; console::WaitForMessage(window, message);)
        ++notices;
    return notices;
}

std::vector<BoxRecord> TakeMessageBoxes()
{
    // Only the icon bits of type decide errorIcon; button flags are masked off.
    std::vector<BoxRecord> boxes;
    for (const console::MessageBoxRecord& box : console::TakeMessageBoxes())
        boxes.push_back({box.caption, box.text, (box.type & MB_ICONMASK) == MB_ICONERROR});
    return boxes;
}
