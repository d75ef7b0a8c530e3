// The dialog "MPIR and MPFR tests" and the program's entry point.
#pragma once

#include "platform/win32.h"

// Kept for the life of the dialog; set on WM_INITDIALOG.
extern HWND g_hNumberEdit;
extern HWND g_hFactorEdit;
extern HWND g_hStatusEdit;
// Bold title of the two group boxes, owned by the dialog until WM_DESTROY.
extern HFONT g_titleFont;

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void CreateTitleFont();

// The dialog of that template until it ends: 0 if it ended normally, 1 if
// not, or if it could not be opened, which it says in one line.
int RunDialogTemplate(HINSTANCE instance, LPCSTR templateName);
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);
