#include <cstdio>

#include "texts.h"
#include "ui/dialog.h"

int RunDialogTemplate(HINSTANCE instance, LPCSTR templateName)
{
    INT_PTR result = DialogBoxParamA(instance, templateName, nullptr, DialogProc, 0);
    if (result != -1)
        return result == IDOK ? 0 : 1;
    // A program started from a desktop has no error stream to say it on.
    if (std::fprintf(stderr, "%s\n", kDialogCannotOpenText) < 0 || std::fflush(stderr) != 0)
        MessageBoxA(nullptr, kDialogCannotOpenText, kErrorCaption, MB_ICONERROR);
    return 1;
}

// Runs the dialog; the exit code says whether it ended normally.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return RunDialogTemplate(instance, "MPFRDLG");
}
