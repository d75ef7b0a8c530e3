// mpdemo-cli end to end: exit codes and what lands on each stream.
#include "test_data.h"
#include "time_text.h"

#include "jobs/jobs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <gmp.h>
#include <mpfr.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What one shell command left behind. exitCode is -1 where the wait status is not a normal exit;
// no test expects that value, so such a run fails its comparison.
struct CliRun {
    int exitCode;
    std::string out, err;
};

// mpdemo-cli as a shell command: the program, through the emulator in a
// cross build (MPDEMO_RUN_PREFIX, shell words), natively otherwise.
std::string CliCommand()
{
    // The prefix stays unquoted so that the shell splits it into words; the program's path is
    // quoted so that a space in it does no harm. Nothing is put between the two, so a prefix that
    // is not empty has to end in a space.
    return std::string(MPDEMO_RUN_PREFIX) + "'" + MPDEMO_CLI + "'";
}

// A file that cannot be opened reads as the empty string, the same as an empty file.
std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// command is run by the shell, its standard output and error collected.
CliRun RunCliCommand(const std::string& shellCommand)
{
    // The process id keeps test processes that run at the same time out of each other's files.
    // Within one process the name is the same for each call, which works because a call removes
    // the directory before it returns.
    auto dir =
        std::filesystem::temp_directory_path() / ("mpdemo-cli-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // These redirections come last, and the shell applies redirections from left to right, so they
    // override one given in shellCommand. Tests that redirect a stream themselves therefore go
    // through popen instead.
    std::string command =
        shellCommand + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int status = std::system(command.c_str());
    // Both files have to be read here, before remove_all below deletes them.
    CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWhole(dir / "out"),
               ReadWhole(dir / "err")};
    std::filesystem::remove_all(dir);
    return run;
}

// arguments are passed through the shell: quote them in the call.
CliRun RunCli(const std::string& arguments)
{
    return RunCliCommand(CliCommand() + " " + arguments);
}

// "Time (s): " + fixed-point seconds with exactly six decimals + newline
bool IsTimeLine(const std::string& text)
{
    const std::string prefix = "Time (s): ";
    // The order of the tests matters: the prefix match rules out an empty text before back() is
    // called, and the newline test rules out a bare prefix, for which the length below would wrap
    // around. For "Time (s): 0.001234\n", 19 characters, substr(10, 8) hands "0.001234" to
    // IsTimeText.
    return text.rfind(prefix, 0) == 0 && text.back() == '\n' &&
           IsTimeText(text.substr(prefix.size(), text.size() - prefix.size() - 1));
}

TEST(Cli, FactorsTheDefaultNumberAndTimesIt)
{
    CliRun run = RunCli("factor");
    EXPECT_EQ(run.exitCode, 0);
    // This is the larger of the two primes (the other is about 4.83e12), so the test pins the
    // divisor that the search reports, not the smallest one. A change to the search may rightly
    // print the other.
    EXPECT_EQ(run.out, "5828330850547\n");  // tests/data/factor_cases.txt
    EXPECT_TRUE(IsTimeLine(run.err)) << run.err;
}

TEST(Cli, FactorAcceptsUpTo127Characters)
{
    // 126 zeros and a 6 make exactly 127 characters with the value 6, whose reported divisor is 2.
    CliRun ok = RunCli("factor '" + std::string(126, '0') + "6'");
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "2\n");

    // One more zero makes 128 characters. The value is still 6, so the limit is shown to count
    // characters and not the size of the number.
    CliRun tooLong = RunCli("factor '" + std::string(127, '0') + "6'");
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_EQ(tooLong.out, "");
    // Unlike the messages in the next test, this one carries no "Error: " in front.
    EXPECT_EQ(tooLong.err, "Number too big for Pollard's Rho\n");
}

TEST(Cli, FactorErrorsCarryTheBoxText)
{
    struct Case {
        const char* arguments;
        const char* boxText;
    };
    // The quoted empty word is an argument that was given, so it is refused as a number; only a
    // missing argument means the default number. A leading plus sign is refused too, and 1 gets
    // the general error where the prime 97 gets its own message.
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
        // ASSERT rather than EXPECT: with a line missing, the checks below would only look at an
        // empty string.
        ASSERT_TRUE(std::getline(lines, line)) << versions.out;
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        // If nothing follows the prefix, the index equals line.size() and yields the terminating
        // null, which is no digit. The cast is needed because isdigit is undefined for negative
        // char values.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[std::strlen(prefix)]))) << line;
    }
    // Nothing may follow the third line.
    EXPECT_TRUE(lines.peek() == EOF) << versions.out;
}

// (10^19 + 51) (3 * 10^19 + 41), two primes by gmpy2's next_prime: far more
// search than any test waits for, so --timeout decides how long a run takes.
constexpr const char* kHopelessNumber = "300000000000000001940000000000000002091";

TEST(Cli, AResultThatCannotBeWrittenFailsTheRun)
{
    // Left alone this run would exit with 124. With --json its report goes to standard output, so
    // losing that report has to turn the code into 1.
    const std::string timedOut = std::string("--json --timeout 0.3 factor ") + kHopelessNumber;
    // Two ways to lose the output: /dev/full accepts the open and fails the write, while >&-
    // starts the program with descriptor 1 closed.
    for (const std::string& arguments :
         {std::string("versions >/dev/full"), std::string("pi >/dev/full"),
          std::string("factor 15 >&-"), std::string("--help >&-"), timedOut + " >/dev/full"}) {
        SCOPED_TRACE(arguments);
        // stderr goes to the pipe through fd 3; stdout is as the arguments set it.
        std::string shell = CliCommand() + " " + arguments;
        FILE* pipe = popen(("exec 3>&1; " + shell + " 2>&3").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string err;
        // Read to the end before pclose, which waits for the shell: a child blocked on a full pipe
        // would never finish. c is an int so that the byte 0xff is not taken for EOF.
        for (int c; (c = std::fgetc(pipe)) != EOF;)
            err.push_back(static_cast<char>(c));
        int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        EXPECT_NE(err.find("mpdemo-cli: cannot write to standard output"), std::string::npos)
            << err;
    }
}

// A reader that stops reading: as other tools, the run ends by SIGPIPE;
// where SIGPIPE is ignored, the lost result fails it, said on standard error.
// The pipe's reading end is closed before the program starts, so that the
// result is certain to be lost.
TEST(Cli, AClosedPipeEndsTheRunAsForOtherTools)
{
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as it comes");
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        close(out[0]);
        posix_spawn_file_actions_t streams;
        posix_spawn_file_actions_init(&streams);
        // The child's standard output becomes a pipe whose only reading end is already closed
        // here, so the child cannot inherit a reader by accident. Standard error goes to the
        // second pipe, which this test reads.
        posix_spawn_file_actions_adddup2(&streams, out[1], 1);
        posix_spawn_file_actions_adddup2(&streams, err[1], 2);
        posix_spawn_file_actions_addclose(&streams, err[0]);
        // exec replaces the shell with the command, so waitpid sees how the command itself ended.
        // A shell left in between would report death by SIGPIPE as an ordinary exit with 128 + 13
        // = 141.
        const std::string command = "exec " + CliCommand() + " pi";
        char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                        const_cast<char*>(command.c_str()), nullptr};
        // An ignored signal stays ignored in the program started.
        auto before = signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
        pid_t pid = -1;
        int spawned = posix_spawn(&pid, "/bin/sh", &streams, nullptr, argv, environ);
        // The disposition belongs to the whole test process, so it is put back as soon as the
        // child has inherited it, before an assertion can leave the test.
        signal(SIGPIPE, before);
        posix_spawn_file_actions_destroy(&streams);
        // The parent's copies of the writing ends must go before the read loop: while err[1] is
        // open here, read would never report the end of the stream and the test would hang.
        close(out[1]);
        close(err[1]);
        ASSERT_EQ(spawned, 0);
        std::string said;
        char buffer[256];
        // The loop ends when the child's side of the pipe is closed (0) or on an error (-1);
        // waitpid comes after it, so a child with much to say is not left blocked.
        for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_NE(said.find("mpdemo-cli: cannot write to standard output"), std::string::npos)
                << said;
        } else {
            // Death by the signal leaves the program no chance to report, hence no message of its
            // own on standard error.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
            EXPECT_EQ(said.find("mpdemo-cli:"), std::string::npos) << said;
        }
    }
}

// A line lost on standard error (the time, a refusal) fails the run as a
// lost result does, and standard output says so; with --json nothing goes
// to standard error, so nothing is lost.
TEST(Cli, ALineThatCannotBeWrittenToStandardErrorFailsTheRun)
{
    // The expected code also tells whether standard output must carry the complaint: 1 means that
    // it must, 0 that it must not. "frobnicate" would normally exit with 2, so the lost line takes
    // precedence over the code for a wrong command line.
    const struct {
        const char* arguments;
        int exitCode;
    } cases[] = {
        {"factor 15 2>/dev/full", 1},  {"--repeat 3 pi 2>/dev/full", 1},
        {"factor 12a 2>/dev/full", 1}, {"factor 15 2>&-", 1},
        {"frobnicate 2>/dev/full", 1}, {"--json factor 15 2>/dev/full", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // popen collects standard output, and the redirection in the arguments touches only
        // standard error, so the complaint arrives in out.
        FILE* pipe = popen((CliCommand() + " " + c.arguments).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        for (int ch; (ch = std::fgetc(pipe)) != EOF;)
            out.push_back(static_cast<char>(ch));
        int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode);
        bool said = out.find("mpdemo-cli: cannot write to standard error") != std::string::npos;
        EXPECT_EQ(said, c.exitCode != 0) << out;
    }
}

// "Time (s): min X median Y max Z over N runs", each a "%f" text, in order.
bool IsRepeatedTimeLine(const std::string& text, int runs)
{
    std::istringstream words(text);
    std::string time, seconds, min, x, median, y, max, z, over, n, unit;
    // The eleven words of the line are split at white space. Words that are missing stay empty and
    // fail the comparisons below, and a twelfth would keep the final skip of white space from
    // reaching the end of the text.
    words >> time >> seconds >> min >> x >> median >> y >> max >> z >> over >> n >> unit;
    // The && chain stops at the first mismatch, so std::stod sees only words that IsTimeText has
    // accepted, and back() is not called on an empty text.
    return time == "Time" && seconds == "(s):" && min == "min" && median == "median" &&
           max == "max" && over == "over" && n == std::to_string(runs) && unit == "runs" &&
           IsTimeText(x) && IsTimeText(y) && IsTimeText(z) && std::stod(x) <= std::stod(y) &&
           std::stod(y) <= std::stod(z) && text.back() == '\n' && (words >> std::ws).eof();
}

TEST(Cli, RepeatPrintsTheResultOnceAndTheSpreadOfTheTimes)
{
    CliRun factor = RunCli("--repeat 3 factor");
    EXPECT_EQ(factor.exitCode, 0);
    EXPECT_EQ(factor.out, "5828330850547\n");
    EXPECT_TRUE(IsRepeatedTimeLine(factor.err, 3)) << factor.err;

    // Here the option stands after the command, which has to work as well as before it. An even
    // number of runs has no single middle time, but the median must still lie between min and max.
    CliRun pi = RunCli("pi --repeat 4");
    EXPECT_EQ(pi.exitCode, 0);
    EXPECT_EQ(pi.out, ReadPiReference() + "\n");
    EXPECT_TRUE(IsRepeatedTimeLine(pi.err, 4)) << pi.err;
}

// A run that fails or times out ends the repetition: its error is said once,
// with its exit code, and no time line follows.
TEST(Cli, RepeatEndsAtARunThatFailsOrTimesOut)
{
    const std::string hopeless = std::string("--timeout 0.3 factor ") + kHopelessNumber;
    const std::tuple<std::string, int, const char*> cases[] = {
        {"--repeat 3 factor 13", 1, "Error: Number is prime\n"},
        {"--repeat 3 factor abc", 1, "Error: Pollard's Rho error\n"},
        {"--repeat 3 " + hopeless, 124, "No divisor found within 0.3 s\n"},
    };
    for (const auto& [arguments, exitCode, err] : cases) {
        SCOPED_TRACE(arguments);
        CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, exitCode);
        EXPECT_EQ(run.out, "");
        // Comparing the whole text, not just searching it, is what proves that the message came
        // once and that no time line followed.
        EXPECT_EQ(run.err, err);
        CliRun json = RunCli("--json " + arguments);
        EXPECT_EQ(json.exitCode, exitCode);
        nlohmann::json report = nlohmann::json::parse(json.out);
        // An empty list satisfies this, and so would a missing one, since size() of a JSON null is
        // 0.
        EXPECT_EQ(report["seconds"].size(), 0u) << json.out;
    }
}

TEST(Cli, JsonIsOneObjectWithTheResultTimesAndVersions)
{
    CliRun factor = RunCli("--json --repeat 2 factor ' 15'");
    // The space in front is deliberate: it is accepted in the number, and "input" must echo it as
    // given, not the cleaned-up value.
    EXPECT_EQ(factor.exitCode, 0);
    nlohmann::json report = nlohmann::json::parse(factor.out);  // throws on anything else
    EXPECT_EQ(report["command"], "factor");
    EXPECT_EQ(report["input"], " 15");
    EXPECT_EQ(report["result"], "3");
    // Fatal on a mismatch, because the next line reads element 0.
    ASSERT_EQ(report["seconds"].size(), 2u);
    EXPECT_GE(report["seconds"][0].get<double>(), 0.0);
    // The expected versions come from the libraries this test is itself linked with, so the test
    // and the program have to be built against the same ones.
    EXPECT_EQ(report["versions"]["mpfr"], mpfr_get_version());
    EXPECT_EQ(report["versions"]["mpir"], IntegerLibraryVersion());
    EXPECT_EQ(report["versions"]["gmp"], gmp_version);
    EXPECT_FALSE(report.contains("error"));

    CliRun pi = RunCli("--json pi");
    EXPECT_EQ(pi.exitCode, 0);
    report = nlohmann::json::parse(pi.out);
    EXPECT_EQ(report["result"], ReadPiReference());
    EXPECT_FALSE(report.contains("input"));

    CliRun versions = RunCli("versions --json");
    EXPECT_EQ(nlohmann::json::parse(versions.out)["versions"]["gmp"], gmp_version);

    // An error keeps its exit code, and says what the box said.
    const std::pair<const char*, const char*> errors[] = {
        {"--json factor 97", "Number is prime"},
        {"--json factor 1.5", "Pollard's Rho error"},
        {"--json factor 1234567890123456789012345678901234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890123456789012345678901234567890",
         "Number too big for Pollard's Rho"}};
    // In JSON the error is the bare text, without the "Error: " that the plain form puts in front
    // on standard error. The last case is refused for its length, being over 127 characters.
    for (const auto& [arguments, error] : errors) {
        CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments;
        report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["error"], error);
        EXPECT_FALSE(report.contains("result"));
    }
}

// Whatever bytes the number holds, --json prints one valid JSON object; a
// byte that is no UTF-8 becomes U+FFFD, the rest comes back as given.
TEST(Cli, JsonStaysValidForAnyBytesOfInput)
{
    // utf8 says whether the bytes are well-formed UTF-8 and so must come back unchanged. None of
    // the inputs is a number, so each run exits with 1; the last has exactly 127 characters, so it
    // is refused for its content and not for its length.
    const struct {
        std::string input;
        bool utf8;
    } cases[] = {{"\x80\xff\xfe 15", false},       {"\"quoted\" \\ 15", true},
                 {"\x01\x1f\x7f", true},           {"\xc3\xa9\xe2\x82\xac", true},
                 {"\xed\xa0\x80", false},          {"\xf4\x90\x80\x80", false},
                 {std::string(127, '\xe9'), false}};
    for (const auto& [input, utf8] : cases) {
        // PrintToString escapes the raw bytes, which keeps the failure message readable.
        SCOPED_TRACE(::testing::PrintToString(input));
        // The input reaches the program as one word, through a file.
        auto path = std::filesystem::temp_directory_path() /
                    ("mpdemo-cli-json-" + std::to_string(::getpid()));
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the shell reads it.
        std::ofstream(path, std::ios::binary) << input;
        // Within double quotes the result of $(cat) is neither split nor expanded again, so
        // quotes, backslashes and spaces survive. The shell does drop trailing newlines and cannot
        // pass a null byte, so a new case must have neither.
        CliRun run =
            RunCliCommand(CliCommand() + " --json factor \"$(cat '" + path.string() + "')\"");
        std::filesystem::remove(path);
        EXPECT_EQ(run.exitCode, 1);
        nlohmann::json report;
        ASSERT_NO_THROW(report = nlohmann::json::parse(run.out)) << run.out;
        std::string echoed = report["input"];
        if (utf8)
            EXPECT_EQ(echoed, input);
        else
            EXPECT_NE(echoed.find("\xef\xbf\xbd"), std::string::npos) << echoed;  // U+FFFD
    }
}

TEST(Cli, TimeoutEndsAHopelessSearchWith124)
{
    CliRun run = RunCli(std::string("--timeout 0.3 factor ") + kHopelessNumber);
    EXPECT_EQ(run.exitCode, 124);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "No divisor found within 0.3 s\n");

    CliRun json = RunCli(std::string("--json --timeout 0.3 factor ") + kHopelessNumber);
    EXPECT_EQ(json.exitCode, 124);
    EXPECT_EQ(nlohmann::json::parse(json.out)["error"], "No divisor found within 0.3 s");

    // A divisor that comes once the time is up is too late, however quick the search.
    for (int run = 0; run < 20; ++run) {
        // 1e-9 s is one nanosecond, the clock's unit, and over before the search can finish.
        // Whether a result that is already there wins would depend on timing, hence the twenty
        // tries.
        CliRun late = RunCli("--timeout 1e-9 factor 15");
        EXPECT_EQ(late.exitCode, 124) << late.out;
        EXPECT_EQ(late.out, "");
    }

    CliRun inTime = RunCli("--timeout 30 factor 15");
    EXPECT_EQ(inTime.exitCode, 0);
    EXPECT_EQ(inTime.out, "3\n");
}

TEST(Cli, SignOfLifeOnlyOnATerminal)
{
    // With 2.5 s the program passes the first and the second full second but not the third, so
    // exactly the two progress lines checked below are due.
    const std::string arguments = std::string("--timeout 2.5 factor ") + kHopelessNumber;
    CliRun file = RunCli(arguments);
    EXPECT_EQ(file.exitCode, 124);
    EXPECT_EQ(file.err, "No divisor found within 2.5 s\n") << "no progress line into a file";

    // script(1) gives the program a terminal; what it wrote comes back here.
    CliRun terminal =
        RunCliCommand("script -qec \"" + CliCommand() + " " + arguments + "\" /dev/null");
    EXPECT_EQ(terminal.exitCode, 124);
    // The carriage return takes the cursor back to the start of the line, so each count overwrites
    // the one before. The text is looked for in out because script passes on what the terminal
    // received, standard error included.
    for (const char* line : {"\rWorking... 1 s", "\rWorking... 2 s"})
        EXPECT_NE(terminal.out.find(line), std::string::npos) << terminal.out;
    // \r returns to the start of the line and \033[K erases to its end; without the erasure, the
    // remains of a longer progress line could show behind the message.
    EXPECT_NE(terminal.out.find("\r\033[KNo divisor found within 2.5 s"), std::string::npos)
        << "erased before the message: " << terminal.out;
}

TEST(Cli, HelpAndVersionInTheFormManPagesAreMadeFrom)
{
    CliRun help = RunCli("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: mpdemo-cli [OPTION]... COMMAND\n", 0), 0u) << help.out;
    // Each option has to start a line of its own, indented by two spaces; a mention in running
    // text does not count.
    for (const char* option : {"--repeat N", "--json", "--timeout S", "--help", "--version"})
        EXPECT_NE(help.out.find("\n  " + std::string(option)), std::string::npos) << option;
    std::istringstream lines(help.out);
    // 80 is the width of a customary terminal; size() counts bytes, so a character outside ASCII
    // would count more than once.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    CliRun version = RunCli("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("mpdemo-cli (mpdemo) " MPDEMO_VERSION "\n", 0), 0u) << version.out;
}

// A wrong or incomplete command line says what was wrong and where to read
// more, in two lines on stderr alone, and exits 2; with --json too.
TEST(Cli, AWrongCommandLineSaysWhatAndExitsTwo)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "no command: versions, factor or pi"},
        {"--json", "no command: versions, factor or pi"},
        {"--repeat 2", "no command: versions, factor or pi"},
        {"frobnicate", "unknown command 'frobnicate'"},
        {"--frobnicate pi", "unknown option '--frobnicate'"},
        {"--json --frobnicate pi", "unknown option '--frobnicate'"},
        {"--frobnicate --help", "unknown option '--frobnicate'"},
        {"pi extra", "too many arguments for pi: 'extra'"},
        {"factor 15 16", "too many arguments for factor: '16'"},
        {"versions --json 15", "too many arguments for versions: '15'"},
        {"pi --repeat", "option '--repeat' needs a value"},
        {"factor --timeout", "option '--timeout' needs a value"},
        {"--repeat 0 pi", "--repeat wants a whole number from 1 to 1000000, not '0'"},
        {"--repeat=x pi", "--repeat wants a whole number from 1 to 1000000, not 'x'"},
        {"--repeat 1000001 pi", "--repeat wants a whole number from 1 to 1000000, not '1000001'"},
        {"--repeat pi", "--repeat wants a whole number from 1 to 1000000, not 'pi'"},
        {"--timeout 0 factor", "--timeout wants seconds above 0, not '0'"},
        {"--timeout=-1 factor", "--timeout wants seconds above 0, not '-1'"},
        {"--json=yes pi", "option '--json' takes no value"},
        {"--foo=bar pi", "unknown option '--foo'"},
        {"--timeout 5e-324 factor", "--timeout is shorter than the clock's nanosecond: '5e-324'"},
        {"--timeout 1e-10 factor", "--timeout is shorter than the clock's nanosecond: '1e-10'"},
        {"--timeout 1e-5000 factor", "--timeout is shorter than the clock's nanosecond: '1e-5000'"},
        {"--timeout -1e-5000 factor", "--timeout wants seconds above 0, not '-1e-5000'"},
        {"--timeout 0e5 factor", "--timeout wants seconds above 0, not '0e5'"},
        {"--timeout 1e9 factor",
         "--timeout wants fewer than 1000000000 seconds (about 31 years), not '1e9'"},
        {"--timeout 1e400 factor",
         "--timeout wants fewer than 1000000000 seconds (about 31 years), not '1e400'"},
        {"--timeout nan factor", "--timeout wants seconds as a decimal number, not 'nan'"},
        {"--timeout inf factor", "--timeout wants seconds as a decimal number, not 'inf'"},
        {"--timeout 0x10 factor", "--timeout wants seconds as a decimal number, not '0x10'"},
        {"--timeout= factor", "--timeout wants seconds as a decimal number, not ''"},
        {"--timeout 1.5s factor", "--timeout wants seconds as a decimal number, not '1.5s'"},
        {"--repeat 2 versions", "--repeat is for factor and pi"},
        {"--timeout 1 pi", "--timeout is for factor"},
    };
    // Several cases pin which complaint wins. In "--frobnicate --help" the first wrong word
    // decides, and in "--repeat pi" the command's name is taken as the option's value. 1e-5000 is
    // too small for a double, yet it must be called too short and not be confused with 0e5, which
    // is zero.
    for (const auto& [arguments, what] : cases) {
        SCOPED_TRACE(arguments);
        CliRun run = RunCli(arguments);
        // 2 keeps a wrong command line apart from 1, a run that failed, and 124, a run out of
        // time.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("mpdemo-cli: ") + what + "\nTry 'mpdemo-cli --help'.\n");
    }
}

// --help and --version act where they stand, before "--", as GNU tools'
// do; after "--", every word is the command's, a number that looks like an
// option too.
TEST(Cli, HelpVersionAndTheEndOfOptions)
{
    const std::pair<const char*, const char*> asked[] = {
        {"--help", "Usage: mpdemo-cli [OPTION]... COMMAND\n"},
        {"help", "Usage: mpdemo-cli [OPTION]... COMMAND\n"},
        {"factor --help", "Usage: mpdemo-cli [OPTION]... COMMAND\n"},
        {"--json pi --help", "Usage: mpdemo-cli [OPTION]... COMMAND\n"},
        {"--help --frobnicate", "Usage: mpdemo-cli [OPTION]... COMMAND\n"},
        {"--version", "mpdemo-cli (mpdemo) " MPDEMO_VERSION "\n"},
        {"factor 15 --version", "mpdemo-cli (mpdemo) " MPDEMO_VERSION "\n"},
    };
    // Only the beginning of the output is compared, so the rest of the help and version texts can
    // change freely. "--help --frobnicate" succeeds because --help acts before the unknown option
    // is reached; the opposite order is refused in the test above.
    for (const auto& [arguments, start] : asked) {
        SCOPED_TRACE(arguments);
        CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out.rfind(start, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }

    // Without "--" the word -15 could be read as an option; after it, the negative number is
    // factored and gives the positive divisor 3.
    CliRun negative = RunCli("factor -- -15");
    EXPECT_EQ(negative.exitCode, 0);
    EXPECT_EQ(negative.out, "3\n");
    for (const char* arguments : {"factor -- --help", "factor -h"}) {
        SCOPED_TRACE(arguments);
        CliRun run = RunCli(arguments);
        // The code is 1 and not 2: the command line was well formed, and the word failed only as a
        // number. That holds for -h even without "--", so -h is no short form of --help here.
        EXPECT_EQ(run.exitCode, 1) << "taken as the number, which is not one";
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Pollard's Rho error"), std::string::npos) << run.err;
    }
}

}  // namespace
