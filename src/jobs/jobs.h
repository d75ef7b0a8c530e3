// What the computation jobs share with the front ends: the completion
// notices, the result slots, the lock of the factor slot and the timing values.
#pragma once

#include "jobs/never_destroyed.h"
#include "platform/win32.h"

#include <atomic>
#include <mutex>

// Posted to the dialog with wParam = lParam = 0; the result is in its slot.
constexpr UINT WM_FACTOR_DONE = WM_USER + 1;
constexpr UINT WM_PI_DONE = WM_USER + 2;

// The longest number text the front ends accept. A divisor has no more
// digits than its number, so the slot that holds one is as long.
constexpr int kLongestNumberText = 127;
constexpr int kFactorTextSize = kLongestNumberText + 1;
constexpr int kPiDigitsSize = 1024;

// Decimal digits of the latest divisor found, NUL-terminated; guarded by g_factorTextLock.
extern char g_factorText[kFactorTextSize];
// Never destroyed: when the dialog ends, the C runtime runs static destructors
// while factor workers may still run and take it.
extern NeverDestroyed<std::mutex> g_factorTextLock;

// The 498 integer digits of pi^1000, zero bytes behind; dialog thread only.
extern char g_piDigits[kPiDigitsSize];

// Counter readings. The start is written by whichever job started last, on
// its own thread, hence atomic; the other two belong to the dialog thread.
extern std::atomic<LONGLONG> g_counterStart;
extern LONGLONG g_counterEnd;
extern LONGLONG g_counterFrequency;

inline LONGLONG ReadPerformanceCounter()
{
    LARGE_INTEGER reading;
    QueryPerformanceCounter(&reading);
    return reading.QuadPart;
}

// Version text of the integer library in use: MPIR's own where MPIR is the
// library, GMP's otherwise.
const char* IntegerLibraryVersion();
