// What the Qt backend offers beyond Win32: the widgets behind handles, for
// tests that drive the dialog with the mouse and keys.
#pragma once

#include "platform/win32.h"

#include <memory>

class QApplication;
class QIcon;
class QStyle;
class QWidget;

namespace qtbackend {

// Creates Qt's application object for the program: Qt sees no command-line
// option, LC_NUMERIC stays "C", the window icon is the program's icon group,
// and a display that cannot be opened ends the process with a message and
// exit code 1.
std::unique_ptr<QApplication> StartApplication();

// Says in one line why Qt ends the program by calling exit() (the display
// went away): its last message, which the program otherwise keeps unsaid.
void SayWhyQtEndedTheProgram();

// Waits until the replies owed to a screen reader's client have gone out,
// as they must before the process ends.
void DeliverTheReadersReplies();

// The first icon group in the embedded resources, or a null icon.
QIcon ProgramIcon();

QWidget* WidgetOf(HWND window);

// How many levels of lightness (of 255) a line must be from the window's
// colour to show on a common screen.
constexpr int kLeastFrameContrast = 12;

// Makes the application's style (by default, a new one of the style in use)
// draw plain frames with the program's lines, and keep every field's frame;
// takes the style.
void InstallFrameLineStyle(QStyle* style = nullptr);

// Whether the program draws its windows' title bars itself: under Wayland,
// where neither the compositor nor a decoration of Qt's for the desktop does.
bool DrawsOwnCaption();
// Whether the Wayland compositor maximises a window or makes it full screen
// whatever size the window asks for, and ends a client whose window then keeps
// another (weston): there the dialog asks for its size as the least only.
bool CompositorForcesItsSizes();

// The title bar a dialog or a box draws itself where DrawsOwnCaption(), or null.
QWidget* CaptionOf(HWND dialog);
QWidget* CaptionOf(QWidget* window);

// The dialog that DialogBoxParamA is running now, or null.
HWND CurrentDialog();

// True once EndDialog has been called for the dialog, or when it is gone.
bool DialogEnded(HWND dialog);

}  // namespace qtbackend
