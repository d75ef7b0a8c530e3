// The dialog tests' harness: the dialog run as WinMain runs it, with a test's
// script acting inside its modal loop on the Qt backend, and what the script
// needs to read, press and wait for. A box that no test waits for fails the
// test and is dismissed, so that no box holds the suite.
#pragma once

#include "platform/win32.h"

#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

constexpr int kLeftOpen = -2;  // what the harness ends a dialog with that a test left open

// Every message the dialog procedure saw in the last RunDialog, in order.
struct Seen {
    UINT message;
    WPARAM wParam;
};
extern std::vector<Seen> g_seen;
int CountSeen(UINT message);
std::vector<WORD> CommandsSeen();  // the WM_COMMAND ids among them

// Runs the dialog as WinMain does, with script acting inside its modal loop;
// returns what the dialog ended with (kLeftOpen if the script left it open).
INT_PTR RunDialog(const std::function<void(HWND)>& script);

std::string Text(HWND dialog, int id);
QWidget* Widget(HWND dialog, int id);
void Click(HWND dialog, int id);  // a real mouse click in the middle of the control
void SetNumber(HWND dialog, const std::string& text);
// How long a wait on the program's own state lasts before the test calls it a
// hang: far past what a job needs on a slow emulated machine (the default
// number takes about 9 s under qemu), and within CTest's limit for a test.
constexpr int kHangGuardMs = 100000;
bool WaitForStatusReady(HWND dialog, int timeoutMs = kHangGuardMs);

struct BoxSeen {
    bool shown = false;
    std::string text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
// While a test waits for a box, the watchdog leaves boxes alone.
extern int g_boxesAwaited;
// Watches for the next message box and dismisses it after delayMs. A box
// shown on the GUI thread blocks the click that raised it, so the watcher
// has to be running before the click.
void DismissNextBox(BoxSeen& seen, int delayMs = 0, std::function<void()> whileShown = {});

// Under Wayland the compositor, not the program, activates a window, and Qt
// cannot wait for it as it can elsewhere.
bool WaitUntilActive(QWidget* window);
bool OnWayland();
// Where the dialog draws its own title bar (Wayland), its controls lie below it.
int CaptionHeight(HWND dialog);
// The dialog asks for one size, its least and greatest the same; where the
// compositor forces its own sizes, it asks for the least only.
void ExpectTheDialogKeepsItsSize(QWidget* window);
