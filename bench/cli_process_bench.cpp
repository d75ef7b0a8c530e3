// mpdemo-cli as a whole process: "factor 15" against "versions", which starts
// no worker. The difference is what starting, waiting for and ending a worker
// costs. Run with --benchmark_enable_random_interleaving=true and repetitions
// so that both are measured side by side.
#include <benchmark/benchmark.h>

#include <gmp.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The program measured: MPDEMO_CLI_PROGRAM names another build to compare.
const char* CliProgram()
{
    const char* other = std::getenv("MPDEMO_CLI_PROGRAM");
    return other ? other : MPDEMO_CLI;
}

void RunCli(benchmark::State& state, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), CliProgram());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child;
        int status = 0;
        if (posix_spawn(&child, CliProgram(), &actions, nullptr, argv.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("mpdemo-cli did not run to exit code 0");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_CliVersions(benchmark::State& state)
{
    RunCli(state, {"versions"});
}
BENCHMARK(BM_CliVersions)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CliFactor15(benchmark::State& state)
{
    RunCli(state, {"factor", "15"});
}
BENCHMARK(BM_CliFactor15)->UseRealTime()->Unit(benchmark::kMillisecond);

// What every factor job does before its first step, whatever the number:
// seeding GMP's default generator (a Mersenne Twister, seeded through a long
// modular power). It sets the floor under "factor 15" minus "versions".
void BM_SeedingTheJobsGenerator(benchmark::State& state)
{
    for (auto _ : state) {
        gmp_randstate_t random;
        gmp_randinit_default(random);
        gmp_randseed_ui(random, 41);
        gmp_randclear(random);
    }
}
BENCHMARK(BM_SeedingTheJobsGenerator)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
