#pragma once

#include <string>

// "%f" text of a non-negative number of seconds: digits, a point, six decimals.
inline bool IsTimeText(const std::string& text)
{
    std::size_t point = text.find('.');
    return point != std::string::npos && point > 0 && text.size() - point - 1 == 6 &&
           text.find_first_not_of("0123456789.") == std::string::npos &&
           text.find('.', point + 1) == std::string::npos;
}
