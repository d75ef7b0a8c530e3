#pragma once

#include "platform/win32.h"

// Starts the factor job for numberText (at most 127 characters) on a new
// worker thread at the highest priority; the worker owns its request and
// posts WM_FACTOR_DONE to dialog. False, with nothing started, if the thread
// cannot be created.
bool StartFactorWorker(HWND dialog, const char* numberText);
