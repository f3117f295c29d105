// valtrove-gen on a 100,000-entry project: the whole process against the
// same work in process, with the bare process start (--version) as the
// baseline for what spawning costs.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/code_generator.h"
#include "core/project_file.h"

// Times three jobs over one shared project file: loading it and building its preview page in this
// process, the same through a spawned generator, and a spawn that only asks for the version. The
// file is built once, before timing, and removed with its folder at normal exit. Each spawned run
// hands back the child's own CPU time, which reaches the reporter through a counter. The reporter
// keeps one wall-clock and one CPU figure per benchmark and combines them after the last run.
extern char** environ;

namespace fs = std::filesystem;
using namespace valtrove::core;

namespace {

constexpr int kEntries = 100000;

// The project file, written once into a folder of its own.
class Project {
public:
    Project()
    {
        std::random_device random;
        // The random suffix keeps runs going on at the same time out of each other's folders.
        folder_ = fs::temp_directory_path() / ("valtrove_cli_bench_" + std::to_string(random()));
        fs::create_directories(folder_);
        MenuDefinition menu;
        menu.MenuName = "BenchMenu";
        menu.Style = MenuStyle{true, "#202020", true, "#F0F0F0", "180", "bold"};
        // Leaves exactly kEntries entries, whatever a new MenuDefinition starts with.
        menu.Entries.clear();
        for (int i = 0; i < kEntries; ++i) {
            const std::string n = std::to_string(i);
            menu.Entries.push_back({"Item number " + n, "pages/view.php?id=" + n});
        }
        path_ = folder_ / "big.vtm";
        SaveProject(menu, path_);
    }
    ~Project()
    {
        // With an error_code, remove_all reports failure there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path folder_;
    fs::path path_;
};

const Project& BigProject()
{
    static const Project project;
    return project;
}

// Starts valtrove-gen with its output going to /dev/null and waits for it;
// returns the CPU time the child used, in milliseconds.
double RunGenerator(benchmark::State& state, std::vector<std::string> args)
{
    // The program path must go in before any pointer is taken, since an insertion may move the
    // strings that argv points into.
    args.insert(args.begin(), VALTROVE_GEN);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = 0;
    // Zeroed, so a failed spawn returns 0 ms rather than garbage.
    struct rusage usage { };
    // A failed spawn short-circuits, so there is no wait for a child that never existed. wait4
    // gives the usage of this child alone, where getrusage would add up all children waited for.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0
        || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // This only marks the benchmark as failed; control goes on to release the file actions and
        // return.
        state.SkipWithError("valtrove-gen failed");
    }
    posix_spawn_file_actions_destroy(&actions);
    // For example, 1 s and 250000 us give 1000 + 250 = 1250 ms.
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_InProcess_LoadAndPreviewPage(benchmark::State& state)
{
    const fs::path& path = BigProject().Path();
    for (auto _ : state) {
        std::string page = BuildPreviewPage(DefinitionFromProject(LoadProject(path)));
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_InProcess_LoadAndPreviewPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Process_PreviewPage(benchmark::State& state)
{
    const std::string path = BigProject().Path().string();
    double cpu = 0;
    for (auto _ : state) {
        cpu += RunGenerator(state, {path});
    }
    // kAvgIterations divides the sum by the iterations: 600 ms over 3 runs shows as 200.
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
// The child's work is not in this process's CPU time, so real time has to decide how many
// iterations run.
BENCHMARK(BM_Process_PreviewPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessStart_Version(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        cpu += RunGenerator(state, {"--version"});
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProcessStart_Version)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then the process time beyond its start as a
// multiple of the in-process time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as means and failed runs stay out; with repetitions, the last one
            // overwrites the earlier ones.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                real_[run.run_name.function_name] = run.GetAdjustedRealTime();
                const auto child = run.counters.find("child_cpu_ms");
                // The counter is in milliseconds, and so is the fallback, because the benchmarks
                // report in kMillisecond.
                cpu_[run.run_name.function_name] = child != run.counters.end() ? child->second.value
                                                                               : run.GetAdjustedCPUTime();
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Ratio("wall-clock", real_);
        Ratio("CPU", cpu_);
    }

private:
    static void Ratio(const char* kind, const std::map<std::string, double>& times)
    {
        const auto find = [&times](const char* name) {
            const auto it = times.find(name);
            return it == times.end() ? 0.0 : it->second;
        };
        const double inProcess = find("BM_InProcess_LoadAndPreviewPage");
        const double process = find("BM_Process_PreviewPage");
        const double start = find("BM_ProcessStart_Version");
        // A benchmark that was filtered out or failed reads as 0, so no line is printed and
        // nothing is divided by zero.
        if (inProcess > 0 && process > 0 && start > 0) {
            // With process 305, start 5 and in process 200, the ratio is (305 - 5) / 200 = 1.50x.
            std::printf("%d entries, %s: process %.2f ms = start %.2f ms + %.2f ms; in process %.2f ms;"
                        " ratio %.2fx beyond the start (goal <= 1.5x)\n",
                        kEntries, kind, process, start, process - start, inProcess, (process - start) / inProcess);
        }
    }

    std::map<std::string, double> real_;
    std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BigProject();  // written before any timing starts
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
