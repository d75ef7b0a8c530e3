// USER32 calls of the Win32 subset for a process without a window system:
// posted notices go to message queues, message boxes go to standard error.
#include "console_backend.h"

#include "handle_registry.h"
#include "posix_kernel.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct MessageQueue {
    std::mutex lock;
    std::condition_variable posted;
    std::deque<UINT> messages;
};

HandleRegistry<std::shared_ptr<MessageQueue>> g_windows;

std::mutex g_boxesLock;
std::vector<console::MessageBoxRecord> g_boxes;

bool TakeFront(MessageQueue& queue, UINT& message)
{
    if (queue.messages.empty())
        return false;
    message = queue.messages.front();
    queue.messages.pop_front();
    return true;
}

}  // namespace

namespace console {

HWND CreateMessageWindow()
{
    return g_windows.Add(std::make_shared<MessageQueue>());
}

void DestroyMessageWindow(HWND window)
{
    g_windows.Remove(window);
}

bool WaitForMessage(HWND window, UINT& message)
{
    auto queue = g_windows.Find(window);
    if (!queue)
        return false;
    std::unique_lock<std::mutex> guard((*queue)->lock);
    for (;;) {
        if (TakeFront(**queue, message))
            return true;
        // A thread posts before it ends, so once none runs the queue is final.
        if (RunningThreadCount() == 0)
            return TakeFront(**queue, message);
        (*queue)->posted.wait_for(guard, std::chrono::milliseconds(10));
    }
}

bool PeekMessage(HWND window, UINT& message)
{
    auto queue = g_windows.Find(window);
    if (!queue)
        return false;
    std::lock_guard<std::mutex> guard((*queue)->lock);
    return TakeFront(**queue, message);
}

std::vector<MessageBoxRecord> TakeMessageBoxes()
{
    std::lock_guard<std::mutex> guard(g_boxesLock);
    return std::exchange(g_boxes, {});
}

}  // namespace console

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM, LPARAM)
{
    auto queue = g_windows.Find(window);
    if (!queue)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard((*queue)->lock);
        (*queue)->messages.push_back(message);
    }
    (*queue)->posted.notify_all();
    return TRUE;
}

// No one can click OK here: the box is shown by writing it out, and returns at once.
int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    std::lock_guard<std::mutex> guard(g_boxesLock);
    g_boxes.push_back({caption ? caption : "", text ? text : "", type});
    return IDOK;
}
