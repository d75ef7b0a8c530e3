/*
 * Forwards the harness calls to the console backend, turning its box records into BoxRecord in the
 * same order.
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

std::vector<BoxRecord> TakeMessageBoxes()
{
    // The type also carries button flags, so the icon bits are masked out before comparing.
    std::vector<BoxRecord> boxes;
    for (const console::MessageBoxRecord& box : console::TakeMessageBoxes())
        boxes.push_back({box.caption, box.text, (box.type & MB_ICONMASK) == MB_ICONERROR});
    return boxes;
}
