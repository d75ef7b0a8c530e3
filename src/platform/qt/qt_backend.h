// What the Qt backend offers beyond Win32: the widgets behind handles, for
// tests that drive the dialog with the mouse and keys.
#pragma once

#include "platform/win32.h"

class QWidget;

namespace qtbackend {

QWidget* WidgetOf(HWND window);

// The dialog that DialogBoxParamA is running now, or null.
HWND CurrentDialog();

// True once EndDialog has been called for the dialog, or when it is gone.
bool DialogEnded(HWND dialog);

}  // namespace qtbackend
