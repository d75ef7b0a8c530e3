// Kernel and C runtime calls of the Win32 subset on POSIX: threads, the
// performance counter and sprintf_s.
#include "platform/posix/kernel.h"
#include "platform/win32.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::atomic<int> g_runningThreads{0};
std::atomic<void (*)()> g_threadEndHandler{nullptr};

// Shared by the handle and the running thread; whichever lets go last frees it.
struct ThreadRecord {
    LPTHREAD_START_ROUTINE startAddress = nullptr;
    LPVOID parameter = nullptr;
    std::atomic<int> references{2};
    std::mutex lock;
    pid_t kernelId = 0;          // known once the thread runs
    bool priorityPending = false;
    int pendingPriority = 0;
};

void ReleaseRecord(ThreadRecord* record)
{
    if (record->references.fetch_sub(1) == 1)
        delete record;
}

// Windows priorities are offsets from normal; Linux expresses the same as a
// lower nice value. Raising it needs privileges, so this is best effort.
void ApplyPriority(pid_t kernelId, int priority)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(kernelId), -priority);
}

void* RunThread(void* argument)
{
    auto* record = static_cast<ThreadRecord*>(argument);
    {
        std::lock_guard<std::mutex> guard(record->lock);
        record->kernelId = gettid();
        if (record->priorityPending)
            ApplyPriority(record->kernelId, record->pendingPriority);
    }
    record->startAddress(record->parameter);
    ReleaseRecord(record);
    g_runningThreads.fetch_sub(1);
    if (auto handler = g_threadEndHandler.load())
        handler();
    return nullptr;
}

}  // namespace

int RunningThreadCount()
{
    return g_runningThreads.load();
}

void SetThreadEndHandler(void (*handler)())
{
    g_threadEndHandler.store(handler);
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize,
                           LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                           DWORD, LPDWORD threadId)
{
    auto* record = new ThreadRecord;
    record->startAddress = startAddress;
    record->parameter = parameter;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    g_runningThreads.fetch_add(1);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, RunThread, record);
    pthread_attr_destroy(&attributes);
    if (failed) {
        g_runningThreads.fetch_sub(1);
        delete record;
        return nullptr;
    }
    if (threadId)
        *threadId = 0;  // no caller of ours reads it
    return record;
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority)
{
    auto* record = static_cast<ThreadRecord*>(thread);
    std::lock_guard<std::mutex> guard(record->lock);
    if (record->kernelId == 0) {
        record->priorityPending = true;
        record->pendingPriority = priority;
        return TRUE;
    }
    ApplyPriority(record->kernelId, priority);
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object)
{
    if (!object)
        return FALSE;
    ReleaseRecord(static_cast<ThreadRecord*>(object));
    return TRUE;
}

// The counter is the monotonic clock in nanoseconds.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = 1000000000;
    return TRUE;
}

int sprintf_s(char* buffer, std::size_t bufferSize, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(buffer, bufferSize, format, arguments);
    va_end(arguments);
    if (length < 0 || static_cast<std::size_t>(length) >= bufferSize) {
        if (bufferSize > 0)
            buffer[0] = '\0';
        return -1;
    }
    return length;
}
