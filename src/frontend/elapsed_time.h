#pragma once

#include <cstddef>

constexpr std::size_t kTimeTextSize = 100;

// Seconds from g_counterStart to g_counterEnd; 0 when either reading is missing.
double ElapsedSeconds();

// seconds as "%f" text: six decimals, no exponent.
void FormatSeconds(char* text, std::size_t size, double seconds);

// ElapsedSeconds() as FormatSeconds writes it.
void FormatElapsedTime(char* text, std::size_t size);
