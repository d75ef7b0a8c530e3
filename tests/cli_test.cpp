// mpdemo-cli end to end: exit codes and what lands on each stream.
#include "test_data.h"
#include "time_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

namespace {

struct CliRun {
    int exitCode;
    std::string out, err;
};

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// arguments are passed through the shell: quote them in the call.
CliRun RunCli(const std::string& arguments)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("mpdemo-cli-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string command = std::string("'") + MPDEMO_CLI + "' " + arguments + " >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int status = std::system(command.c_str());
    CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWhole(dir / "out"),
            ReadWhole(dir / "err")};
    std::filesystem::remove_all(dir);
    return run;
}

// "Time (s): " + fixed-point seconds with exactly six decimals + newline
bool IsTimeLine(const std::string& text)
{
    const std::string prefix = "Time (s): ";
    return text.rfind(prefix, 0) == 0 && text.back() == '\n' &&
           IsTimeText(text.substr(prefix.size(), text.size() - prefix.size() - 1));
}

TEST(Cli, FactorsTheDefaultNumberAndTimesIt)
{
    CliRun run = RunCli("factor");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "5828330850547\n");  // tests/data/factor_cases.txt
    EXPECT_TRUE(IsTimeLine(run.err)) << run.err;
}

TEST(Cli, FactorAcceptsUpTo127Characters)
{
    CliRun ok = RunCli("factor '" + std::string(126, '0') + "6'");
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "2\n");

    CliRun tooLong = RunCli("factor '" + std::string(127, '0') + "6'");
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_EQ(tooLong.out, "");
    EXPECT_EQ(tooLong.err, "Number too big for Pollard's Rho\n");
}

TEST(Cli, FactorErrorsCarryTheBoxText)
{
    struct Case {
        const char* arguments;
        const char* boxText;
    };
    const Case cases[] = {{"factor ''", "Pollard's Rho error"},
                          {"factor '+15'", "Pollard's Rho error"},
                          {"factor 1", "Pollard's Rho error"},
                          {"factor 97", "Number is prime"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("Error: ") + c.boxText + "\n");
    }
}

TEST(Cli, PrintsPiDigitsAndVersions)
{
    CliRun pi = RunCli("pi");
    EXPECT_EQ(pi.exitCode, 0);
    EXPECT_EQ(pi.out, ReadPiReference() + "\n");
    EXPECT_TRUE(IsTimeLine(pi.err)) << pi.err;

    CliRun versions = RunCli("versions");
    EXPECT_EQ(versions.exitCode, 0);
    std::istringstream lines(versions.out);
    for (const char* prefix : {"MPFR Version: ", "MPIR Version: ", "GMP Compatible Version: "}) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << versions.out;
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[std::strlen(prefix)]))) << line;
    }
    EXPECT_TRUE(lines.peek() == EOF) << versions.out;
}

TEST(Cli, AResultThatCannotBeWrittenFailsTheRun)
{
    for (const char* arguments : {"versions >/dev/full", "pi >/dev/full", "factor 15 >&-",
                                  "--help >&-"}) {
        SCOPED_TRACE(arguments);
        // stderr goes to the pipe through fd 3; stdout is as the arguments set it.
        std::string shell = std::string("'") + MPDEMO_CLI + "' " + arguments;
        FILE* pipe = popen(("exec 3>&1; " + shell + " 2>&3").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string err;
        for (int c; (c = std::fgetc(pipe)) != EOF;)
            err.push_back(static_cast<char>(c));
        int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        EXPECT_NE(err.find("mpdemo-cli: cannot write to standard output"), std::string::npos) << err;
    }
}

TEST(Cli, UsageGoesToStdoutOnRequestAndToStderrOnMistakes)
{
    for (const char* arguments : {"", "--help"}) {
        CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.out.find("Usage: mpdemo-cli"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    for (const char* arguments : {"frobnicate", "pi extra", "factor 15 16"}) {
        CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: mpdemo-cli"), std::string::npos);
    }
}

}  // namespace
