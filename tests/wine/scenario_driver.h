#pragma once

#include <windows.h>

// Runs tests/data/scenario.txt against mpdemo.exe; prints one line per step
// and returns the exit code for the test: 0 when every step held.
int RunScenario(const char* scenarioPath, const char* resourceHeader, const char* exePath);
