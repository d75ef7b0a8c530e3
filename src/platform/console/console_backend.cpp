// USER32 calls of the Win32 subset for a process without a window system:
// posted notices go to message queues, message boxes go to standard error.
#include "platform/console/console_backend.h"

#include "platform/common/handle_registry.h"
#include "platform/posix/kernel.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct MessageQueue {
    std::deque<UINT> messages;
};

// Workers may still post or end while the process exits and runs static
// destructors, so everything they touch lives on: none of it is ever destroyed.
struct BackendState {
    HandleRegistry<std::shared_ptr<MessageQueue>> windows;
    // One lock for the messages of every queue, and one signal for anything a
    // waiter waits for: a post, or the end of a thread.
    std::mutex queuesLock;
    std::condition_variable queuesChanged;
    std::mutex boxesLock;
    std::vector<console::MessageBoxRecord> boxes;
};
BackendState& g_state = *new BackendState;

// Taking the lock orders this after a waiter's last look at the thread count.
void WakeWaiters()
{
    {
        std::lock_guard<std::mutex> guard(g_state.queuesLock);
    }
    g_state.queuesChanged.notify_all();
}

// A thread posts before it ends, so once none runs the queue is final.
bool MessageOrNoneToCome(const MessageQueue& queue)
{
    return !queue.messages.empty() || RunningThreadCount() == 0;
}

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
    SetThreadEndHandler(WakeWaiters);
    return g_state.windows.Add(std::make_shared<MessageQueue>());
}

void DestroyMessageWindow(HWND window)
{
    g_state.windows.Remove(window);
}

NoticeWait WaitForMessageUntil(HWND window, UINT& message,
                               std::chrono::steady_clock::time_point deadline)
{
    auto queue = g_state.windows.Find(window);
    if (!queue)
        return NoticeWait::NoMoreNotices;
    std::unique_lock<std::mutex> guard(g_state.queuesLock);
    bool woken = g_state.queuesChanged.wait_until(guard, deadline,
                                                  [&] { return MessageOrNoneToCome(**queue); });
    if (!woken)
        return NoticeWait::TimedOut;
    return TakeFront(**queue, message) ? NoticeWait::Notice : NoticeWait::NoMoreNotices;
}

bool WaitForMessage(HWND window, UINT& message)
{
    auto queue = g_state.windows.Find(window);
    if (!queue)
        return false;
    std::unique_lock<std::mutex> guard(g_state.queuesLock);
    g_state.queuesChanged.wait(guard, [&] { return MessageOrNoneToCome(**queue); });
    return TakeFront(**queue, message);
}

bool PeekMessage(HWND window, UINT& message)
{
    auto queue = g_state.windows.Find(window);
    if (!queue)
        return false;
    std::lock_guard<std::mutex> guard(g_state.queuesLock);
    return TakeFront(**queue, message);
}

std::vector<MessageBoxRecord> TakeMessageBoxes()
{
    std::lock_guard<std::mutex> guard(g_state.boxesLock);
    return std::exchange(g_state.boxes, {});
}

}  // namespace console

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM, LPARAM)
{
    auto queue = g_state.windows.Find(window);
    if (!queue)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(g_state.queuesLock);
        (*queue)->messages.push_back(message);
    }
    g_state.queuesChanged.notify_all();
    return TRUE;
}

// No one can click OK here: the box is shown by writing it out, and returns at once.
int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    std::lock_guard<std::mutex> guard(g_state.boxesLock);
    g_state.boxes.push_back({caption ? caption : "", text ? text : "", type});
    return IDOK;
}
