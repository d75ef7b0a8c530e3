#pragma once

#include <cstdint>
#include <span>

// The program's compiled resource file, linked into the executable.
std::span<const std::uint8_t> EmbeddedResources();
