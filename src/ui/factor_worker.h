#pragma once

#include "platform/win32.h"

// What both front ends offer and accept as the number to factor.
constexpr const char* kDefaultNumberText = "28156293808444714733245429";
constexpr int kLongestNumberText = 127;

// Starts the factor job for numberText (at most 127 characters) on a new
// worker thread at the highest priority; the worker owns its request and
// posts WM_FACTOR_DONE to dialog. False, with nothing started, if the thread
// cannot be created.
bool StartFactorWorker(HWND dialog, const char* numberText);
