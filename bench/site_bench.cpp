// valtrove-gen --update on a generated site of 10,000 pages (5 to 30 KB, in
// nested folders; multi-line, one-line, CR LF and Windows-1252 pages, nine
// in ten holding the menu) beside a floor: the least any tool that touches
// every page does. The floor reads every page, puts a fixed string after
// "<body", writes a temporary beside it and renames it over the page, on as
// many threads as valtrove-gen uses (one for each processor), without any
// sync. valtrove-gen runs as the real program, process start, project load
// and folder walk included.
//
// Rows (each one pass over the site; repetitions interleave at random):
//   BM_Floor          the floor
//   BM_Update         --update with a changed menu: every page that holds
//                     the menu is written
//   BM_UpdateCurrent  --update with the menu the pages hold: only reads
// The ratios of the medians to the floor's are printed at the end, of the
// time passed and of the processor time used (user and system, of the
// floor's threads or of the valtrove-gen process), which a busy machine
// disturbs less.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/code_generator.h"
#include "core/page_insert.h"
#include "core/page_menu.h"
#include "core/project_file.h"
#include "core/text_encoding.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace valtrove::core;

namespace {

constexpr int kPages = 10000;

MenuDefinition SiteMenu(int version)
{
    MenuDefinition menu;
    menu.MenuName = "SiteMenu";
    menu.Entries = {{"[Select a page]", ""}};
    for (int i = 0; i < 12; ++i) {
        menu.Entries.push_back(
            {"Section " + std::to_string(i) + " caf\xC3\xA9", "section" + std::to_string(i) + ".html"});
    }
    menu.Entries.push_back({"Version " + std::to_string(version), "news.html?v=" + std::to_string(version)});
    menu.Style = {true, "#FFFFFF", true, "#336699", "180", "bold"};
    menu.Options.Label = "Site";
    return menu;
}

// The site, written once into a folder of its own, and the two projects the
// updates switch between.
class Site {
public:
    Site()
    {
        std::random_device device;
        root_ = fs::temp_directory_path() / ("valtrove_site_bench_" + std::to_string(device()));
        fs::create_directories(root_ / "site");
        for (int version : {0, 1}) {
            projects_.push_back(root_ / ("menu" + std::to_string(version) + ".vtm"));
            SaveProject(SiteMenu(version), projects_.back());
        }
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> size(5 * 1024, 30 * 1024);
        const std::string paragraph =
            "<p>Lorem ipsum dolor sit amet, <a href=\"page12.html\">consectetur</a> adipiscing elit, sed do "
            "<em>eiusmod</em> tempor incididunt ut labore et dolore magna aliqua.</p>\n";
        for (int i = 0; i < kPages; ++i) {
            // Ten folders of ten, and a third level below every other one.
            fs::path folder = root_ / "site" / ("part" + std::to_string(i % 10))
                              / ("topic" + std::to_string(i / 10 % 10));
            if (i % 2 == 0) {
                folder /= "more";
            }
            fs::create_directories(folder);
            const int style = i % 4;  // multi-line, one line, CR LF, Windows-1252
            std::string page = style == 3 ? "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"windows-1252\">\n"
                                          : "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
            page += "<title>Page " + std::to_string(i)
                    + "</title>\n<link rel=\"stylesheet\" href=\"site.css\">\n</head>\n";
            page += "<body>\n<header><h1>Page " + std::to_string(i) + (style == 3 ? " caf\xE9" : " caf\xC3\xA9")
                    + "</h1></header>\n<main>\n";
            const std::size_t wanted = static_cast<std::size_t>(size(random));
            while (page.size() < wanted) {
                page += paragraph;
            }
            page += "</main>\n</body>\n</html>\n";
            if (style == 1) {
                std::erase(page, '\n');
            } else if (style == 2) {
                std::string crlf;
                for (const char c : page) {
                    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
                }
                page = crlf;
            }
            if (i % 10 != 9) {  // one page in ten without the menu
                const MenuDefinition menu = MenuInUtf8(SiteMenu(0));
                page = InsertCodeIntoPage(page, CodeForPage(BuildHeadCode(menu), page),
                                          CodeForPage(BuildBodyCode(menu), page));
            }
            const fs::path path = folder / ("page" + std::to_string(i) + ".html");
            std::FILE* file = std::fopen(path.c_str(), "wb");
            std::fwrite(page.data(), 1, page.size(), file);
            std::fclose(file);
            pages_.push_back(path);
        }
        ::sync();
    }
    ~Site()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    const std::vector<fs::path>& Pages() const { return pages_; }
    fs::path Folder() const { return root_ / "site"; }
    const fs::path& Project(int version) const { return projects_[static_cast<std::size_t>(version)]; }

    int held = 0;  // the version of the menu the pages hold

private:
    fs::path root_;
    std::vector<fs::path> pages_;
    std::vector<fs::path> projects_;
};

Site& TheSite()
{
    static Site site;
    return site;
}

unsigned Threads() { return std::max(1u, std::thread::hardware_concurrency()); }

// The floor over every page, on Threads() threads.
void Floor(const std::vector<fs::path>& pages)
{
    static const std::string kInserted = "<!-- floor -->";
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < Threads(); ++t) {
        threads.emplace_back([&] {
            std::string page;
            char buffer[1 << 16];
            for (std::size_t i = next++; i < pages.size(); i = next++) {
                const int in = ::open(pages[i].c_str(), O_RDONLY | O_CLOEXEC);
                page.clear();
                for (::ssize_t got; (got = ::read(in, buffer, sizeof buffer)) > 0;) {
                    page.append(buffer, static_cast<std::size_t>(got));
                }
                ::close(in);
                const std::size_t body = page.find("<body");
                page.insert(body == std::string::npos ? 0 : body + 5, kInserted);
                const std::string temp = pages[i].string() + ".tmp-floor";
                const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (out < 0 || ::write(out, page.data(), page.size()) != static_cast<::ssize_t>(page.size())) {
                    std::abort();
                }
                ::close(out);
                ::rename(temp.c_str(), pages[i].c_str());
            }
        });
    }
}

// Runs valtrove-gen, its output going to /dev/null; false when it failed.
bool RunGenerator(std::vector<std::string> args)
{
    args.insert(args.begin(), VALTROVE_GEN);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0
                     && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran;
}

std::map<std::string, std::vector<double>> times;     // seconds of each pass, by row
std::map<std::string, std::vector<double>> cpuTimes;  // processor seconds of each pass, by row

double ProcessorSeconds()
{
    double seconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct ::rusage usage { };
        ::getrusage(who, &usage);
        for (const ::timeval& time : {usage.ru_utime, usage.ru_stime}) {
            seconds += static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        }
    }
    return seconds;
}

// One timed pass; everything written before is synced first, untimed, so
// no pass pays for the one before it.
template <typename Pass>
void Timed(benchmark::State& state, const char* row, Pass pass)
{
    for (auto _ : state) {
        ::sync();
        const double processor = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!pass()) {
            state.SkipWithError("valtrove-gen failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times[row].push_back(seconds);
        cpuTimes[row].push_back(ProcessorSeconds() - processor);
        state.counters["cpu_ms"] = cpuTimes[row].back() * 1000;
    }
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Floor(benchmark::State& state)
{
    Timed(state, "floor", [] {
        Floor(TheSite().Pages());
        return true;
    });
}

void BM_Update(benchmark::State& state)
{
    Timed(state, "update", [] {
        Site& site = TheSite();
        const int version = 1 - site.held;
        const bool ran = RunGenerator({site.Project(version).string(), "--update", site.Folder().string()});
        site.held = version;
        return ran;
    });
}

void BM_UpdateCurrent(benchmark::State& state)
{
    Timed(state, "update, all current", [] {
        Site& site = TheSite();
        return RunGenerator({site.Project(site.held).string(), "--update", site.Folder().string()});
    });
}

BENCHMARK(BM_Floor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateCurrent)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Repetitions interleaved at random, seven unless asked otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=7";
    args.insert(args.begin() + 1, {interleave.data(), repetitions.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::printf("site: %d pages, %u threads\n", kPages, Threads());
    TheSite();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (times.contains("floor")) {
        const double floor = Median(times["floor"]);
        const double floorCpu = Median(cpuTimes["floor"]);
        std::printf("\nmedians, and their ratios to the floor's:\n");
        std::printf("  %-22s %9s %7s %13s %7s\n", "row", "time", "ratio", "processor", "ratio");
        for (const auto& [row, seconds] : times) {
            const double cpu = Median(cpuTimes[row]);
            std::printf("  %-22s %6.0f ms %6.2fx %10.0f ms %6.2fx\n", row.c_str(), Median(seconds) * 1000,
                        Median(seconds) / floor, cpu * 1000, cpu / floorCpu);
        }
    }
    return 0;
}
