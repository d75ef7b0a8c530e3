/*
 * Copies the number into a heap request for a new thread, so the caller's buffer need not outlive
 * the call.
 */
#include "factor_worker.h"

#include "jobs/factor_job.h"

#include <algorithm>
#include <cstring>

bool StartFactorWorker(HWND dialog, const char* numberText)
{
    auto* request = new FactorRequest{};  // zero-filled: terminates the text
    request->hDialog = dialog;
    std::memcpy(request->numberText, numberText,
                std::min(std::strlen(numberText), sizeof request->numberText - 1));
    DWORD threadId;
    HANDLE thread = CreateThread(nullptr, 0, FactorThreadProc, request, 0, &threadId);
    if (!thread) {
        delete request;  // it never reached a worker
        return false;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    // Closing the handle does not stop the thread; it only gives up this reference.
    CloseHandle(thread);
    return true;
}
