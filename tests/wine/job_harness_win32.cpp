// The job tests' platform on the real Win32 API: notices come to a
// message-only window, and a helper thread reads each message box of this
// process and presses its OK button, as a user would.
#include "job_harness.h"

#include <mutex>
#include <set>

namespace {

std::mutex& g_boxesLock = *new std::mutex;
std::vector<BoxRecord>& g_boxes = *new std::vector<BoxRecord>;
std::set<HWND>& g_dismissed = *new std::set<HWND>;  // watcher thread only

std::string TextOf(HWND window)
{
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The box's message is its static child with text; the icon is a static with SS_ICON.
BOOL CALLBACK ReadBoxChild(HWND child, LPARAM parameter)
{
    auto* record = reinterpret_cast<BoxRecord*>(parameter);
    if (ClassOf(child) != "Static")
        return TRUE;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        record->errorIcon = icon && icon == LoadIconA(nullptr, IDI_HAND);
    } else if (std::string text = TextOf(child); !text.empty()) {
        record->text = text;
    }
    return TRUE;
}

BOOL CALLBACK DismissOwnBox(HWND window, LPARAM)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || ClassOf(window) != "#32770" ||
        !IsWindowVisible(window) || !g_dismissed.insert(window).second)
        return TRUE;
    BoxRecord record{TextOf(window), "", false};
    EnumChildWindows(window, ReadBoxChild, reinterpret_cast<LPARAM>(&record));
    {
        std::lock_guard<std::mutex> guard(g_boxesLock);
        g_boxes.push_back(record);
    }
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

DWORD WINAPI WatchForBoxes(LPVOID)
{
    for (;;) {
        std::erase_if(g_dismissed, [](HWND box) { return !IsWindow(box); });
        EnumWindows(DismissOwnBox, 0);
        Sleep(5);
    }
}

void StartBoxWatcher()
{
    static HANDLE watcher = CreateThread(nullptr, 0, WatchForBoxes, nullptr, 0, nullptr);
    (void)watcher;
}

bool BoxesRecorded()
{
    std::lock_guard<std::mutex> guard(g_boxesLock);
    return !g_boxes.empty();
}

}  // namespace

HWND CreateNoticeWindow()
{
    StartBoxWatcher();
    return CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void DestroyNoticeWindow(HWND window)
{
    DestroyWindow(window);
}

bool TakeNotice(HWND window, UINT& message)
{
    MSG posted;
    if (!PeekMessageA(&posted, window, WM_USER, 0x7FFF, PM_REMOVE))
        return false;
    message = posted.message;
    return true;
}

// A job that shows a box posts nothing: once its box is recorded, no notice
// can come. Messages sent from the box to its owner are handled while waiting.
NoticeWait WaitForNotice(HWND window, UINT& message, std::chrono::steady_clock::time_point until)
{
    for (;;) {
        if (TakeNotice(window, message))
            return NoticeWait::Notice;
        if (BoxesRecorded())
            return NoticeWait::NoMoreNotices;
        if (std::chrono::steady_clock::now() >= until)
            return NoticeWait::TimedOut;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Without a record of the workers, those already posted.
int LateNotices(HWND window)
{
    int notices = 0;
    for (UINT message; TakeNotice(window, message);)
        ++notices;
    return notices;
}

std::vector<BoxRecord> TakeMessageBoxes()
{
    std::lock_guard<std::mutex> guard(g_boxesLock);
    std::vector<BoxRecord> boxes;
    boxes.swap(g_boxes);
    return boxes;
}
