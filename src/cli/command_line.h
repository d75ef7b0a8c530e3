// mpdemo-cli's command line: what it asks for, read as GNU tools read theirs.
#pragma once

#include <optional>
#include <string>
#include <vector>

void PrintUsage();  // what --help prints, on standard output

// The options of a run, and its command with its TEXT.
struct Options {
    bool json = false;
    int repeat = 0;                      // 0: one run, with the one-line time
    std::optional<double> timeout;       // seconds
    std::string timeoutText;             // as typed, for the message
    std::vector<std::string> arguments;  // the command and its TEXT
};

// What the command line asks for: a run with its options, the help, the
// version, or nothing, because it is wrong.
struct CommandLine {
    enum class Ask { kRun, kHelp, kVersion, kWrong } ask = Ask::kRun;
    Options options;
    std::string wrong;  // what was wrong, for kWrong
};

CommandLine ParseCommandLine(int argc, char** argv);

// Why the arguments do not make a command, or nothing when they do.
std::optional<std::string> CheckCommand(const Options& options);
