// The scenario's own helpers, checked directly: a predicate that accepts too
// much, or a reader that drops a step, would let every driver pass.
#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The driver's own matcher, standing in: it holds for a pattern that says
// so, and keeps what it was asked.
std::string g_matchedText, g_matchedPattern;

bool Matches(const std::string& text, const std::string& pattern)
{
    g_matchedText = text;
    g_matchedPattern = pattern;
    return pattern.rfind("holds", 0) == 0;
}

TEST(ScenarioHelpers, EachPredicateAcceptsWhatItSaysAndNothingElse)
{
    // The controls another control's text can name.
    auto textOf = [](const std::string& control) {
        if (control == "NEGATIVE")
            return std::string("-15");
        if (control == "EMPTY")
            return std::string();
        return std::string("15");
    };
    const std::string firstDataLine = ReadDataLines("pi_pow_1000.txt").at(0);
    const struct {
        const char* text;
        std::string rest;
        bool holds;
    } cases[] = {
        {"3", "is 3", true},
        {"3 ", "is 3", false},
        {"", "is", true},
        {"x", "is", false},
        {"Ready", "matches holds", true},
        {"Ready", "matches fails", false},
        {"3", "divides NUMBER", true},
        {"5", "divides NUMBER", true},
        {"3", "divides NEGATIVE", true},  // the program factors -15 as 15
        {"1", "divides NUMBER", false},
        {"15", "divides NUMBER", false},
        {"-3", "divides NUMBER", false},
        {"0", "divides NUMBER", false},
        {"4", "divides NUMBER", false},
        {"30", "divides NUMBER", false},
        {"", "divides NUMBER", false},
        {"3x", "divides NUMBER", false},
        {"3", "divides EMPTY", false},
        {firstDataLine.c_str(), "is-data pi_pow_1000.txt", true},
        {"1412", "is-data pi_pow_1000.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadsAs(c.text, c.rest, textOf, Matches), c.holds)
            << '"' << c.text << "\" " << c.rest;
    EXPECT_THROW(ReadsAs("3", "resembles 3", textOf, Matches), std::runtime_error);
    // The matcher is given the text and the whole pattern, spaces and all.
    ReadsAs("Time 1.5", "matches holds [0-9]+ s", textOf, Matches);
    EXPECT_EQ(g_matchedText, "Time 1.5");
    EXPECT_EQ(g_matchedPattern, "holds [0-9]+ s");
}

// A scenario file of the test's own, written and read back.
std::vector<ScenarioRun> ReadText(const std::string& text)
{
    auto path = std::filesystem::temp_directory_path() /
                ("mpdemo-scenario-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << text;
    std::vector<ScenarioRun> runs;
    try {
        runs = ReadScenario(path.string());
    } catch (...) {
        std::filesystem::remove(path);
        throw;
    }
    std::filesystem::remove(path);
    return runs;
}

TEST(ScenarioHelpers, TheReaderKeepsEveryStepWithItsLineControlAndRest)
{
    std::vector<ScenarioRun> runs = ReadText("# a comment\n"
                                             "open\n"
                                             "set IDC_NUMBER 12 34\n"
                                             "\n"
                                             "key Tab\n"
                                             "expect IDC_STATUS matches Read.\n"
                                             "open\n"
                                             "exit 0\n");
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 3u);
    EXPECT_EQ(runs[0][0].line, 3);
    EXPECT_EQ(runs[0][0].verb, "set");
    EXPECT_EQ(runs[0][0].control, "IDC_NUMBER");
    EXPECT_EQ(runs[0][0].rest, "12 34");
    EXPECT_EQ(runs[0][1].control, "");  // key takes no control
    EXPECT_EQ(runs[0][1].rest, "Tab");
    EXPECT_EQ(runs[0][2].line, 6);
    EXPECT_EQ(runs[0][2].rest, "matches Read.");
    ASSERT_EQ(runs[1].size(), 1u);
    EXPECT_EQ(runs[1][0].rest, "0");
    EXPECT_THROW(ReadText("key Tab\n"), std::runtime_error);  // no open before it
}

// The step lines, read apart from the parser, are the parser's steps.
TEST(ScenarioHelpers, TheStepLinesOfTheRealScenarioAreTheParsersSteps)
{
    const std::string path = std::string(MPDEMO_TEST_DATA) + "/scenario.txt";
    std::vector<int> parsed;
    for (const ScenarioRun& run : ReadScenario(path))
        for (const ScenarioStep& step : run)
            parsed.push_back(step.line);
    EXPECT_FALSE(parsed.empty());
    EXPECT_EQ(ScenarioStepLines(path), parsed);
}

}  // namespace
