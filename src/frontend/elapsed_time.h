#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t kTimeTextSize = 100;

// Seconds from g_counterStart to g_counterEnd; 0 when either reading is missing.
double ElapsedSeconds();

// seconds as "%f" text: six decimals, no exponent.
void FormatSeconds(char* text, std::size_t size, double seconds);

// "min X median Y max Z over N runs" of several runs' seconds (at least one);
// the median of an even count is the mean of the middle two.
std::string TimeSpreadText(std::vector<double> seconds);

// ElapsedSeconds() as FormatSeconds writes it.
void FormatElapsedTime(char* text, std::size_t size);
