#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/code_generator.h"
#include "core/menu_check.h"
#include "core/project_file.h"

namespace fs = std::filesystem;
using namespace valtrove::core;

namespace {

MenuDefinition MakeMenu(std::int64_t count) {
    MenuDefinition menu;
    menu.MenuName = "BenchMenu";
    menu.Style = MenuStyle{true, "#202020", true, "#F0F0F0", "180", "bold"};
    menu.Entries.clear();
    menu.Entries.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        menu.Entries.push_back({"Item number " + n, "pages/view.php?id=" + n});
    }
    return menu;
}

// A folder of its own under the system temp folder, removed on scope exit.
class BenchFolder {
public:
    BenchFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("valtrove_core_bench_" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void BM_PreviewPage(benchmark::State& state) {
    const MenuDefinition menu = MakeMenu(state.range(0));
    std::size_t size = 0;
    for (auto _ : state) {
        std::string page = BuildPreviewPage(menu);
        size = page.size();
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The least any builder can do: the same bytes, cut into the same number of
// entry pieces ahead of time, appended into a string reserved once.
void BM_PreviewFloor(benchmark::State& state) {
    const MenuDefinition menu = MakeMenu(state.range(0));
    const std::string page = BuildPreviewPage(menu);
    std::vector<std::string> pieces;
    pieces.reserve(menu.Entries.size() + 2);
    std::size_t pos = page.find("<option value=");
    pieces.push_back(page.substr(0, pos));
    for (std::size_t i = 0; i < menu.Entries.size(); ++i) {
        const std::size_t next = page.find("\r\n", pos) + 2;
        pieces.push_back(page.substr(pos, next - pos));
        pos = next;
    }
    pieces.push_back(page.substr(pos));

    std::string check;
    for (const std::string& piece : pieces) {
        check += piece;
    }
    if (check != page) {
        state.SkipWithError("floor pieces do not rebuild the page");
        return;
    }

    for (auto _ : state) {
        std::string out;
        out.reserve(page.size());
        for (const std::string& piece : pieces) {
            out += piece;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

// The checks run on every keystroke beside the preview page above; a menu
// with a few problems of each kind so the messages are built too.
void BM_CheckMenu(benchmark::State& state) {
    MenuDefinition menu = MakeMenu(state.range(0));
    for (std::size_t i = 0; i < menu.Entries.size(); i += 100) {
        menu.Entries[i].URL += (i / 100) % 2 == 0 ? "&name=o'brien" : " x";
    }
    menu.Entries.push_back(menu.Entries.front());
    std::size_t problems = 0;
    for (auto _ : state) {
        std::vector<MenuProblem> found = CheckMenu(menu);
        problems = found.size();
        benchmark::DoNotOptimize(found.data());
        benchmark::ClobberMemory();
    }
    state.counters["problems"] = static_cast<double>(problems);
}

void BM_SaveProject(benchmark::State& state) {
    const MenuDefinition menu = MakeMenu(state.range(0));
    const BenchFolder folder;
    const fs::path file = folder.Path() / "bench.vtm";
    for (auto _ : state) {
        SaveProject(menu, file);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(ProjectText(menu).size()));
}

void BM_LoadProject(benchmark::State& state) {
    const MenuDefinition menu = MakeMenu(state.range(0));
    const BenchFolder folder;
    const fs::path file = folder.Path() / "bench.vtm";
    SaveProject(menu, file);
    for (auto _ : state) {
        ProjectData data = LoadProject(file);
        benchmark::DoNotOptimize(data.EntryLines.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(ProjectText(menu).size()));
}

}  // namespace

BENCHMARK(BM_PreviewPage)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewFloor)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckMenu)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveProject)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadProject)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
