// Reading mpdemo-cli's command line.
#include "cli/command_line.h"

#include "texts.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// What --help prints; %s is the default number.
constexpr const char* kUsageFormat =
    "Usage: mpdemo-cli [OPTION]... COMMAND\n"
    "Runs the jobs of the MPIR and MPFR tests dialog in a terminal.\n"
    "\n"
    "Commands:\n"
    "  versions         the library versions\n"
    "  factor [TEXT]    a non-trivial divisor of TEXT\n"
    "                   (default %s)\n"
    "  pi               the 498 digits of the integer part of pi^1000\n"
    "\n"
    "Options:\n"
    "  --repeat N       run factor or pi N times; the time line gives min, median\n"
    "                   and max\n"
    "  --json           print one JSON object on standard output instead\n"
    "  --timeout S      give up factor after S seconds, with exit code 124\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of options: what follows is the command and its TEXT\n"
    "\n"
    "Results go to standard output, the elapsed time and errors to standard error.\n"
    "A wrong command line prints nothing on standard output, with --json too.\n"
    "Exit status: 0 on success, 1 when the job fails, 2 for a wrong command line,\n"
    "124 when --timeout runs out.\n";

// The usage text is itself the printf format, so its one %s takes the default number and a literal
// percent sign added to the text would have to be doubled.
void PrintUsage()
{
    std::printf(kUsageFormat, kDefaultNumberText);
}

namespace {

// Also keeps the cast from long to int in ParsePositiveInt within range.
constexpr int kMaxRepeat = 1000000;
constexpr double kShortestTimeout = 1e-9;
// 1e9 s is 1e18 ns, which still leaves room in a signed 64-bit count (about 9.2e18) when
// FactorOnce adds it to the present time.
constexpr double kLongestTimeout = 1e9;

// Leaves value untouched on failure. "3x" stops at the x and fails, as do "", "0" and "1000001".
bool ParsePositiveInt(const char* text, int& value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (errno || end == text || *end || parsed < 1 || parsed > kMaxRepeat)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Seconds as a decimal number ("1.5", "2e-3"); strtod alone would take
// hexadecimal ("0x10"), "inf" and "nan" too. Out of range, strtod gives
// HUGE_VAL, or 0 or a tiny value for a number too small to hold.
struct ParsedSeconds {
    // 0 when the text was too small to hold, which underflow tells apart from a typed zero.
    double value;
    bool underflow;
};

std::optional<ParsedSeconds> ParseSeconds(const std::string& text)
{
    // The filter only limits the characters; strtod and the end check below still refuse "1e",
    // "1-2" and the empty text.
    if (text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end)
        return std::nullopt;
    // ERANGE comes with both extremes, and the size tells which: "1e-400" gives about 0 and counts
    // as underflow, "1e400" gives HUGE_VAL and is left for the upper limit in TakeValue.
    return ParsedSeconds{value, errno == ERANGE && std::fabs(value) < 1};
}

// The value of --repeat or --timeout into the options, or what is wrong with it.
std::optional<std::string> TakeValue(const std::string& option, const std::string& text,
                                     Options& options)
{
    if (option == "--repeat") {
        if (!ParsePositiveInt(text.c_str(), options.repeat))
            return "--repeat wants a whole number from 1 to " + std::to_string(kMaxRepeat) +
                   ", not '" + text + "'";
        return std::nullopt;
    }
    // Anything but --repeat is read as --timeout, so a new option that takes a value needs its own
    // branch here as well as in ParseCommandLine.
    std::optional<ParsedSeconds> seconds = ParseSeconds(text);
    if (!seconds)
        return "--timeout wants seconds as a decimal number, not '" + text + "'";
    // signbit also catches "-0" and a negative number too small to hold, which a comparison with 0
    // would let through. A positive underflow goes on to the next check, which has the fitting
    // message.
    if (std::signbit(seconds->value) || (seconds->value == 0 && !seconds->underflow))
        return "--timeout wants seconds above 0, not '" + text + "'";
    // The wait runs on a clock that counts nanoseconds, from now.
    if (seconds->underflow || seconds->value < kShortestTimeout)
        return "--timeout is shorter than the clock's nanosecond: '" + text + "'";
    // The limit itself is refused, and so is the HUGE_VAL of an overflowing text.
    if (seconds->value >= kLongestTimeout)
        return "--timeout wants fewer than 1000000000 seconds (about 31 years), not '" + text + "'";
    // Set only after all checks, so a timeout that is present is a usable one. When an option is
    // repeated, the last value wins.
    options.timeout = seconds->value;
    options.timeoutText = text;
    return std::nullopt;
}

// Starts from a fresh CommandLine, so options read before the mistake, --json among them, are
// dropped.
CommandLine Wrong(std::string what)
{
    CommandLine line;
    line.ask = CommandLine::Ask::kWrong;
    line.wrong = std::move(what);
    return line;
}

}  // namespace

// Options and arguments in any order, as GNU tools take them: words that
// start with "--" are options until a "--" word, which ends them; anything
// else, a negative number too, is an argument. --help and --version act
// where they stand.
CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine line;
    Options& options = line.options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // A single dash does not make an option: "-5" is an argument, and so is "-h", which
        // CheckCommand then refuses as an unknown command.
        if (optionsEnded || word.size() < 2 || word.substr(0, 2) != "--") {
            options.arguments.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // --repeat 3 or --repeat=3
        std::optional<std::string> attached;
        if (std::size_t equals = word.find('='); equals != std::string::npos) {
            // Splits at the first equals sign. "--repeat=" attaches an empty text, which counts as
            // a value and is refused by TakeValue, not as a missing one.
            attached = word.substr(equals + 1);
            word.resize(equals);
        }
        bool takesValue = word == "--repeat" || word == "--timeout";
        bool known = takesValue || word == "--help" || word == "--version" || word == "--json";
        if (!known)
            return Wrong("unknown option '" + word + "'");
        if (attached && !takesValue)
            return Wrong("option '" + word + "' takes no value");
        if (word == "--help") {
            // Returns at once, so mistakes after --help go unseen, while one before it has already
            // ended the parse.
            line.ask = CommandLine::Ask::kHelp;
            return line;
        }
        if (word == "--version") {
            line.ask = CommandLine::Ask::kVersion;
            return line;
        }
        if (word == "--json") {
            options.json = true;
        } else {
            std::optional<std::string> text = attached;
            // The next word is taken whatever it looks like and skipped by the loop: "--repeat
            // --json" fails with "--json" as a bad count.
            if (!text && i + 1 < argc)
                text = argv[++i];
            if (!text)
                return Wrong("option '" + word + "' needs a value");
            if (std::optional<std::string> wrong = TakeValue(word, *text, options))
                return Wrong(*wrong);
        }
    }
    return line;
}

// Runs after the whole line is parsed, because options may stand before or after the command they
// must fit. RunCommand relies on it to index the arguments without checking their number.
std::optional<std::string> CheckCommand(const Options& options)
{
    const std::vector<std::string>& words = options.arguments;
    if (words.empty())
        return "no command: versions, factor or pi";
    const std::string& command = words[0];
    // The most words allowed, command included, which is also the index of the first one too many:
    // "factor 15 16" has most = 2 and names "16".
    std::size_t most = command == "factor" ? 2 : 1;
    if (command != "versions" && command != "factor" && command != "pi")
        return "unknown command '" + command + "'";
    if (words.size() > most)
        return "too many arguments for " + command + ": '" + words[most] + "'";
    // 0 can only mean that --repeat was not given, since ParsePositiveInt refuses anything below
    // 1.
    if (options.repeat && command == "versions")
        return std::string("--repeat is for factor and pi");
    if (options.timeout && command != "factor")
        return std::string("--timeout is for factor");
    return std::nullopt;
}
