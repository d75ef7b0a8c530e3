#pragma once

#include <cstddef>

constexpr std::size_t kTimeTextSize = 100;

// Seconds from g_counterStart to g_counterEnd as "%f" text; 0.000000 when
// either reading is missing.
void FormatElapsedTime(char* text, std::size_t size);
