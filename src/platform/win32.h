// The Win32 subset this program is written against. On Windows it is the real
// API; elsewhere the declarations of win32_api.h are implemented by our own backends
// (a console one and a Qt one) with the behaviour the program relies on.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <commctrl.h>

#else

#include <cstddef>
#include <cstdint>

#include "win32_values.h"

#define WINAPI
#define CALLBACK

#define LOWORD(value) ((WORD)(((DWORD_PTR)(value)) & 0xffff))
#define MAKEWPARAM(low, high) ((WPARAM)(DWORD)((WORD)(low) | ((DWORD)(WORD)(high)) << 16))

#include "win32_api.h"

#endif
