#include "frontend/factor_worker.h"

#include "jobs/factor_job.h"

#include <algorithm>
#include <cstring>
#include <memory>

bool StartFactorWorker(HWND dialog, const char* numberText)
{
    auto request = std::make_unique<FactorRequest>();  // zero-filled: terminates the text
    request->hDialog = dialog;
    std::memcpy(request->numberText, numberText,
                std::min(std::strlen(numberText), sizeof request->numberText - 1));
    DWORD threadId;
    HANDLE thread = CreateThread(nullptr, 0, FactorThreadProc, request.get(), 0, &threadId);
    if (!thread)
        return false;   // the request never reached a worker and goes here
    request.release();  // the worker owns it now
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    CloseHandle(thread);
    return true;
}
