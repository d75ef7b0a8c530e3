// The end-to-end scenario (tests/data/scenario.txt): runs of steps, each run
// from the program's start to its exit code. The drivers that run it: the
// dialog tests, the Wine driver, and the AT-SPI client (in Python).
#pragma once

#include <fstream>
#include <map>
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

// The IDC_ names of res/resource.h and their ids: its "#define IDC_NAME ID" lines.
inline std::map<std::string, int> ReadControlIds(const std::string& headerPath)
{
    std::ifstream header(headerPath);
    if (!header)
        throw std::runtime_error("cannot open " + headerPath);
    std::map<std::string, int> ids;
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string define, name;
        int id = 0;
        if (words >> define >> name >> id && define == "#define" && name.rfind("IDC_", 0) == 0)
            ids[name] = id;
    }
    return ids;
}

// "is TEXT", "matches REGEX", "divides CONTROL", "is-data FILE": the predicate and its argument.
inline std::pair<std::string, std::string> SplitPredicate(const std::string& rest)
{
    std::size_t space = rest.find(' ');
    if (space == std::string::npos)
        return {rest, ""};
    return {rest.substr(0, space), rest.substr(space + 1)};
}
