// Reference data files: '#' lines say how the values were made, and are skipped.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Lines keep their file order. A file with nothing but '#' and blank lines gives an empty vector,
// not an error.
inline std::vector<std::string> ReadDataLines(const std::string& name)
{
    std::ifstream file(std::string(MPDEMO_TEST_DATA) + "/" + name);
    if (!file)
        throw std::runtime_error("cannot open test data " + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

struct FactorCase {
    std::string number;
    std::string divisor;  // what the search yields, by the independent reference
};

inline std::vector<FactorCase> ReadFactorCases()
{
    std::vector<FactorCase> cases;
    for (const std::string& line : ReadDataLines("factor_cases.txt")) {
        std::istringstream fields(line);
        FactorCase row;
        // The row "15 3" gives number 15 and divisor 3. A row with one word fails the second read
        // and throws; words after the second are ignored.
        fields >> row.number >> row.divisor;
        if (!fields)
            throw std::runtime_error("malformed factor case: " + line);
        cases.push_back(row);
    }
    return cases;
}

inline std::string ReadPiReference()
{
    // at(0) throws if the file holds no data line.
    return ReadDataLines("pi_pow_1000.txt").at(0);
}
