// Drives a running mpdemo.exe from outside, as a Windows test would: finds
// its dialog, checks the geometry of every control against the template in
// the exe and its accessible tree (MSAA), and presses Exit.
// Usage: drive_dialog MPDEMO_EXE
// With --scenario, it runs the end-to-end scenario instead (scenario_driver.h).
// Prints one line per check; exit code 0 when all pass.
#include <windows.h>

#include "accessible_tree.h"
#include "from_outside.h"
#include "platform/common/res_file.h"
#include "resource.h"
#include "scenario_driver.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

std::string Field(HWND dialog, int id)
{
    return Text(GetDlgItem(dialog, id));
}

// Wine draws a caption's close box as a glyph of the Marlett font; without
// the font the title bar shows the letter "r".
bool HasFont(const char* face)
{
    LOGFONTA wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(
        screen, &wanted,
        [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

void Press(HWND dialog, int id)
{
    PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

DialogTemplate TemplateOf(const char* exePath)
{
    HMODULE exe = LoadLibraryExA(exePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = exe ? FindResourceA(exe, "MPFRDLG", MAKEINTRESOURCEA(5)) : nullptr;
    if (!found)
        throw std::runtime_error(std::string("no dialog template MPFRDLG in ") + exePath);
    auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(exe, found)));
    return ParseDialogTemplate({bytes, SizeofResource(exe, found)});
}

// Dialog units to pixels by the documented rule, from the template's font as
// this display's font mapper gives it.
struct BaseUnits {
    int x, y;
};

BaseUnits BaseUnitsOf(const DialogTemplate& dialog)
{
    HDC screen = GetDC(nullptr);
    std::string face(dialog.typeface.begin(), dialog.typeface.end());
    HFONT font =
        CreateFontA(-MulDiv(dialog.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0,
                    dialog.weight, dialog.italic, 0, 0, dialog.charset, 0, 0, 0, 0, face.c_str());
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICA metrics;
    GetTextMetricsA(screen, &metrics);
    SIZE extent;
    GetTextExtentPoint32A(screen, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &extent);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return {(extent.cx / 26 + 1) / 2, static_cast<int>(metrics.tmHeight)};
}

void CheckGeometry(HWND dialog, const DialogTemplate& layout)
{
    BaseUnits units = BaseUnitsOf(layout);
    std::printf("base units %d x %d\n", units.x, units.y);
    std::printf("%-3s %-6s %-22s %-22s\n", "#", "id", "template (du)", "x y w h (px)");
    HWND child = GetWindow(dialog, GW_CHILD);
    int row = 0, mismatches = 0;
    for (const DialogItemTemplate& item : layout.items) {
        ++row;
        if (!child) {
            Check(false, "control " + std::to_string(row) + " exists");
            return;
        }
        RECT actual;
        GetWindowRect(child, &actual);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        // Position and size are each converted, as the dialog manager creates controls.
        int left = MulDiv(item.x, units.x, 4), top = MulDiv(item.y, units.y, 8);
        RECT expected = {left, top, left + MulDiv(item.cx, units.x, 4),
                         top + MulDiv(item.cy, units.y, 8)};
        bool same = EqualRect(&actual, &expected);
        mismatches += same ? 0 : 1;
        char line[160];
        std::snprintf(line, sizeof line, "%-3d %-6d %3d %3d %3d %3d        %3ld %3ld %3ld %3ld%s",
                      row, static_cast<std::int16_t>(item.id), item.x, item.y, item.cx, item.cy,
                      actual.left, actual.top, actual.right - actual.left,
                      actual.bottom - actual.top, same ? "" : "  <- expected other");
        std::puts(line);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    Check(mismatches == 0, "all " + std::to_string(row) +
                               " controls at the template's pixel positions (0 px apart)");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--scenario")
        return RunScenario(argv[2], argv[3], argv[4]);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: drive_dialog MPDEMO_EXE\n"
                             "       drive_dialog --scenario SCENARIO RESOURCE_H MPDEMO_EXE\n");
        return 2;
    }
    // The dialog manager creates the window hidden, then its controls, then
    // sends WM_INITDIALOG and shows it: only a visible dialog is complete.
    HWND dialog = nullptr;
    Check(WaitFor(
              [&] {
                  dialog = FindWindowA(nullptr, "MPIR and MPFR tests");
                  return dialog && IsWindowVisible(dialog);
              },
              30),
          "the window \"MPIR and MPFR tests\" appears");
    if (!dialog || !IsWindowVisible(dialog))
        return 1;
    Check(HasFont("Marlett"), "Wine has the Marlett font, which draws the close box");
    Check(WaitFor([&] { return !Field(dialog, IDC_GMP_VERSION).empty(); }, 10),
          "the dialog is initialised");

    CheckGeometry(dialog, TemplateOf(argv[1]));
    CheckAccessibleTree(dialog, Check);

    // What the dialog does is the end-to-end scenario's (--scenario).
    Press(dialog, IDC_EXIT);
    Check(WaitFor([&] { return !IsWindow(dialog); }, 10), "Exit closes the dialog");
    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
