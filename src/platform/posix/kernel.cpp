// Kernel and C runtime calls of the Win32 subset on POSIX: threads, the
// performance counter and sprintf_s.
#include "platform/posix/kernel.h"
#include "platform/win32.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::atomic<int> g_runningThreads{0};
thread_local DWORD g_lastError = 0;
std::atomic<void (*)()> g_threadEndHandler{nullptr};

// Shared by the handle and the running thread; whichever lets go last frees it.
struct ThreadRecord {
    LPTHREAD_START_ROUTINE startAddress = nullptr;
    LPVOID parameter = nullptr;
    std::atomic<int> references{2};
    std::mutex lock;
    std::condition_variable started;
    pid_t kernelId = 0;  // known once the thread runs
};

void ReleaseRecord(ThreadRecord* record)
{
    if (record->references.fetch_sub(1) == 1)
        delete record;
}

void* RunThread(void* argument)
{
    auto* record = static_cast<ThreadRecord*>(argument);
    {
        std::lock_guard<std::mutex> guard(record->lock);
        record->kernelId = gettid();
    }
    record->started.notify_all();
    record->startAddress(record->parameter);
    ReleaseRecord(record);
    g_runningThreads.fetch_sub(1);
    if (auto handler = g_threadEndHandler.load())
        handler();
    return nullptr;
}

}  // namespace

// Each is opened against its stream's direction (stdin for writing, stdout
// and stderr for reading): the number is taken, and a program that uses the
// stream still meets the same EBADF as if it were closed.
void OpenClosedStandardStreams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);  // the lowest free number
}

int RunningThreadCount()
{
    return g_runningThreads.load();
}

void SetThreadEndHandler(void (*handler)())
{
    g_threadEndHandler.store(handler);
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize,
                           LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD,
                           LPDWORD threadId)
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

// A Windows thread priority is an offset from its process's priority class;
// on Linux each thread has a nice value, lower for more priority. So the
// thread gets the process's nice value less the offset. Raising a priority
// needs a privilege that an ordinary user lacks: then the call fails with
// ERROR_ACCESS_DENIED and the thread keeps the process's priority.
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority)
{
    auto* record = static_cast<ThreadRecord*>(thread);
    pid_t kernelId;
    {
        std::unique_lock<std::mutex> guard(record->lock);
        record->started.wait(guard, [&] { return record->kernelId != 0; });
        kernelId = record->kernelId;
    }
    errno = 0;
    int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(kernelId), processNice - priority) == 0)
        return TRUE;
    if (errno == ESRCH)
        return TRUE;  // the thread has already ended: nothing left to raise
    g_lastError =
        (errno == EPERM || errno == EACCES) ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
    return FALSE;
}

DWORD WINAPI GetLastError()
{
    return g_lastError;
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
