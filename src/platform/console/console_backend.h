// The console backend: windows without a window system. A "window" is a
// message queue that a front end or a test creates, waits on and destroys.
#pragma once

#include "platform/notice_wait.h"
#include "platform/win32.h"

#include <chrono>
#include <string>
#include <vector>

namespace console {

HWND CreateMessageWindow();
void DestroyMessageWindow(HWND window);

// Waits for the next message posted to window. Returns false, leaving
// message untouched, once the queue is empty and no thread started with
// CreateThread is still running, so that no message can come any more.
bool WaitForMessage(HWND window, UINT& message);

// The same, giving up at deadline: a NoticeWaiter.
NoticeWait WaitForMessageUntil(HWND window, UINT& message,
                               std::chrono::steady_clock::time_point deadline);

// Takes the next message if one is queued, without waiting.
bool PeekMessage(HWND window, UINT& message);

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    UINT type;
};

// Every box shown since the last call, oldest first.
std::vector<MessageBoxRecord> TakeMessageBoxes();

}  // namespace console
