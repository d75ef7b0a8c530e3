/*
 * Connects the dialog's controls to two jobs, factoring a number and computing digits of pi.
 * WM_INITDIALOG has to come first, since it fills the shared window handles that the later
 * handlers write through. A button press clears the old result and starts a job: factoring goes
 * through StartFactorWorker to a thread of its own, while pi is computed on this one. The done
 * messages of both lead to OnJobDone, which stops the clock, shows the time and the result, and
 * sets the status back to ready.
 */
#include "ui/dialog.h"

#include "frontend/elapsed_time.h"
#include "frontend/factor_worker.h"
#include "jobs/factor_job.h"
#include "jobs/jobs.h"
#include "jobs/pi_job.h"
#include "resource.h"
#include "texts.h"

#include <cstring>

#include <gmp.h>
#include <mpfr.h>

HWND g_hNumberEdit;
HWND g_hFactorEdit;
HWND g_hStatusEdit;
HFONT g_titleFont;

namespace {

void SetItemText(HWND dialog, int id, const char* text)
{
    SetWindowTextA(GetDlgItem(dialog, id), text);
}

void OnInitDialog(HWND dialog)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    g_hNumberEdit = GetDlgItem(dialog, IDC_NUMBER);
    g_hFactorEdit = GetDlgItem(dialog, IDC_FACTOR_FOUND);
    g_hStatusEdit = GetDlgItem(dialog, IDC_STATUS);
    SetWindowTextA(g_hNumberEdit, kDefaultNumberText);
    SetWindowTextA(g_hStatusEdit, kStatusReady);
    CreateTitleFont();
    // The control only borrows the font, so g_titleFont must outlive its use by both group boxes.
    // TRUE asks for an immediate redraw.
    SendMessageA(GetDlgItem(dialog, IDC_RHO_GROUP), WM_SETFONT,
                 reinterpret_cast<WPARAM>(g_titleFont), TRUE);
    SendMessageA(GetDlgItem(dialog, IDC_PI_GROUP), WM_SETFONT,
                 reinterpret_cast<WPARAM>(g_titleFont), TRUE);
    SetItemText(dialog, IDC_MPFR_VERSION, mpfr_get_version());
    SetItemText(dialog, IDC_MPIR_VERSION, IntegerLibraryVersion());
    SetItemText(dialog, IDC_GMP_VERSION, gmp_version);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // The counter's frequency is fixed while the system runs, so one reading serves every job.
    g_counterFrequency = frequency.QuadPart;
}

void OnFactor(HWND dialog)
{
    int length = GetWindowTextLengthA(g_hNumberEdit);
    // The length leaves out the terminator, so 127 characters still pass and the copy below then
    // asks for 128 bytes. The check comes first because numberText has a fixed size.
    if (length > kLongestNumberText) {
        MessageBoxA(nullptr, kNumberTooLongText, kNumberTooLongCaption, MB_ICONERROR);
        return;
    }
    char numberText[kNumberTextSize] = {};
    GetWindowTextA(g_hNumberEdit, numberText, length + 1);
    SetItemText(dialog, IDC_TIME, "");
    SetWindowTextA(g_hFactorEdit, "");
    SetWindowTextA(g_hStatusEdit, kStatusWorking);
    // Should the thread not start, the status stays kStatusWorking: nothing else to show.
    StartFactorWorker(dialog, numberText);
}

// Runs on this thread: the dialog takes no input until the digits are there.
void OnCalculate(HWND dialog)
{
    SetItemText(dialog, IDC_PI_DIGITS, "");
    SetWindowTextA(g_hStatusEdit, kStatusWorking);
    SetItemText(dialog, IDC_TIME, "");
    // The clock starts after the fields are cleared, so updating them is not counted.
    g_counterStart.store(ReadPerformanceCounter());
    CalculatePiDigits(dialog);
}

void OnJobDone(HWND dialog, UINT notice)
{
    // Read before anything else, so that formatting and display are not timed. A wait in the
    // message queue is still included.
    g_counterEnd = ReadPerformanceCounter();
    char timeText[kTimeTextSize];
    FormatElapsedTime(timeText, sizeof timeText);
    SetItemText(dialog, IDC_TIME, timeText);
    if (notice == WM_FACTOR_DONE) {
        char factorText[kFactorTextSize];
        {
            // The lock covers only the copy, so no window call is made while it is held.
            std::lock_guard<std::mutex> guard(g_factorTextLock);
            std::memcpy(factorText, g_factorText, sizeof factorText);
        }
        SetWindowTextA(g_hFactorEdit, factorText);
    } else {
        SetItemText(dialog, IDC_PI_DIGITS, g_piDigits);
    }
    SetWindowTextA(g_hStatusEdit, kStatusReady);
    // A screen reader that takes live regions says the end of the job
    // without the focus moving: the status, the result, the time.
    HWND result = notice == WM_FACTOR_DONE ? g_hFactorEdit : GetDlgItem(dialog, IDC_PI_DIGITS);
    for (HWND field : {g_hStatusEdit, result, GetDlgItem(dialog, IDC_TIME)})
        NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, field, OBJID_CLIENT, CHILDID_SELF);
}

void OnDestroy()
{
    // The handle is null if CreateFontA failed, and is reset afterwards so that it never names a
    // deleted font.
    if (g_titleFont) {
        DeleteObject(g_titleFont);
        g_titleFont = nullptr;
    }
}

}  // namespace

void CreateTitleFont()
{
    g_titleFont =
        CreateFontA(22, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
}

// Every message returns FALSE, so the dialog manager's default handling runs too.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog);
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_FACTOR:
            OnFactor(dialog);
            break;
        case IDC_CALCULATE:
            OnCalculate(dialog);
            break;
        case IDC_EXIT:
            // WinMain turns IDOK into exit code 0, and closing the window gives the same result.
            EndDialog(dialog, IDOK);
            break;
        }
        break;
    case WM_FACTOR_DONE:
    case WM_PI_DONE:
        OnJobDone(dialog, message);
        break;
    case WM_CLOSE:
        EndDialog(dialog, IDOK);
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    }
    return FALSE;
}
