#include "ui/dialog.h"

// Runs the dialog; the exit code says whether it ended normally.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    INT_PTR result = DialogBoxParamA(instance, "MPFRDLG", nullptr, DialogProc, 0);
    return result == IDOK ? 0 : 1;
}
