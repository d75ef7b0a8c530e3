// The end-to-end scenario (tests/data/scenario.txt): runs of steps, each run
// from the program's start to its exit code. The drivers that run it: the
// dialog tests, the Wine driver, and the AT-SPI client (in Python).
#pragma once

#include "test_data.h"

#include <gmp.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct ScenarioStep {
    int line = 0;
    std::string verb;     // set, press, key, focus, wait, expect, box, exit
    std::string control;  // a resource.h name, for the verbs that take one
    std::string rest;     // the text, key, predicate and its argument, or code
};

using ScenarioRun = std::vector<ScenarioStep>;

inline bool TakesAControl(const std::string& verb)
{
    return verb == "set" || verb == "press" || verb == "focus" || verb == "wait" ||
           verb == "expect";
}

inline std::vector<ScenarioRun> ReadScenario(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot open the scenario " + path);
    std::vector<ScenarioRun> runs;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        ScenarioStep step;
        step.line = number;
        std::istringstream words(line);
        words >> step.verb;
        if (step.verb == "open") {
            runs.emplace_back();
            continue;
        }
        if (runs.empty())
            throw std::runtime_error("scenario line " + std::to_string(number) +
                                     ": no open before it");
        if (TakesAControl(step.verb))
            words >> step.control;
        std::getline(words >> std::ws, step.rest);
        runs.back().push_back(step);
    }
    return runs;
}

// Whether divisorText is a proper divisor of numberText (both in decimal): of
// its absolute value, as the program factors a negative number.
inline bool IsProperDivisor(const std::string& divisorText, const std::string& numberText)
{
    mpz_t d, n;
    // Both are set up whatever they read, so that both can be cleared.
    bool divisorParses = mpz_init_set_str(d, divisorText.c_str(), 10) == 0;
    bool numberParses = mpz_init_set_str(n, numberText.c_str(), 10) == 0;
    bool ok = divisorParses && numberParses && mpz_cmp_ui(d, 1) > 0 && mpz_cmpabs(d, n) < 0 &&
              mpz_divisible_p(n, d);
    mpz_clears(d, n, nullptr);
    return ok;
}

// The lines of the scenario that are steps, read apart from the parser: a
// driver whose run leaves one out fails.
inline std::vector<int> ScenarioStepLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<int> lines;
    int number = 0;
    for (std::string line; std::getline(file, line);)
        if (++number, !line.empty() && line[0] != '#' && line != "open")
            lines.push_back(number);
    return lines;
}

// Whether a control that reads text is as rest says: "is TEXT", "matches
// REGEX" (the whole text, by the driver's own matcher), "divides CONTROL" (a
// proper divisor of that control's number), "is-data FILE" (the first line
// of tests/data/FILE). textOf reads another control by its name.
inline bool ReadsAs(const std::string& text, const std::string& rest,
                    const std::function<std::string(const std::string&)>& textOf,
                    const std::function<bool(const std::string&, const std::string&)>& matches)
{
    std::size_t space = rest.find(' ');
    std::string predicate = rest.substr(0, space);
    std::string argument = space == std::string::npos ? "" : rest.substr(space + 1);
    if (predicate == "is")
        return text == argument;
    if (predicate == "matches")
        return matches(text, argument);
    if (predicate == "divides")
        return IsProperDivisor(text, textOf(argument));
    if (predicate == "is-data")
        return text == ReadDataLines(argument).at(0);
    throw std::runtime_error("no such predicate: " + predicate);
}
