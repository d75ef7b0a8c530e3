// The MSAA side of the dialog's accessible tree, checked from another process.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Calls check(ok, what) once per check of the tree, the names and the focus.
void CheckAccessibleTree(HWND dialog, const std::function<void(bool, const std::string&)>& check);
