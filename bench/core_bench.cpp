#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/code_generator.h"
#include "core/menu_check.h"
#include "core/page_import.h"
#include "core/project_file.h"

namespace fs = std::filesystem;
using namespace valtrove::core;

namespace {

MenuDefinition MakeMenu(std::int64_t count)
{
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
    BenchFolder()
    {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("valtrove_core_bench_" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void BM_PreviewPage(benchmark::State& state)
{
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

// The body code a page in a subfolder of its site gets: every address
// rewritten for the folder, the page's own entry chosen. Beside it the same
// code for a page without a place (the preview's fast path).
void BM_BodyCodeInPlace(benchmark::State& state)
{
    const MenuDefinition menu = MakeMenu(state.range(0));
    PagePlace place;
    if (state.range(1) != 0) {
        place.Folder = SiteFolder{0, {"pages", "more"}, {}};
        place.OwnEntry = menu.Entries.size() / 2;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        std::string code = BuildBodyCode(menu, place);
        size = code.size();
        benchmark::DoNotOptimize(code.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The least any builder can do: the same bytes, cut into the same number of
// entry pieces ahead of time, appended into a string reserved once.
void BM_PreviewFloor(benchmark::State& state)
{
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
void BM_CheckMenu(benchmark::State& state)
{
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

// A 5 MB page as a site's pages are written: paragraphs with links and
// entities, tables, scripts, comments, and a few menus among them.
std::string MakeLargePage()
{
    std::string page = "<!DOCTYPE html>\n<html><head><title>Large</title>\n" + BuildHeadCode()
                       + "\n<style>p { margin: 0 }</style></head><body>\n";
    for (int block = 0; page.size() < 5 * 1024 * 1024; ++block) {
        const std::string n = std::to_string(block);
        page += "<div class=\"section\" id=\"s" + n + "\"><h2>Section " + n + "</h2>\n";
        for (int p = 0; p < 5; ++p) {
            page += "<p>Some text &amp; a <a href=\"page" + n
                    + ".html?x=1&amp;y=2\">link</a>, "
                      "<b>bold</b> and <i>italic</i> words &mdash; more text follows here.</p>\n";
        }
        page += "<table><tr><td>Cell</td><td>" + n
                + "</td></tr><tr><td>A</td><td>B</td></tr></table>\n"
                  "<!-- comment "
                + n + " --><script>var v" + n + " = '<b>' + " + n + ";</script>\n";
        if (block % 200 == 0) {
            MenuDefinition menu = MakeMenu(100);
            menu.MenuName = "Menu" + n;
            page += BuildBodyCode(menu);
        }
        page += "</div>\n";
    }
    page += "</body></html>\n";
    return page;
}

void BM_ImportPage(benchmark::State& state)
{
    const std::string page = MakeLargePage();
    std::size_t menus = 0;
    for (auto _ : state) {
        std::vector<PageMenu> found = MenusFromPage(page);
        menus = found.size();
        benchmark::DoNotOptimize(found.data());
        benchmark::ClobberMemory();
    }
    state.counters["menus"] = static_cast<double>(menus);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

// The parser alone on the whole page: what an import costs where the page
// must be parsed whole (and what every import cost before the quick scan).
void BM_ImportPageParseFloor(benchmark::State& state)
{
    const std::string page = MakeLargePage();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    for (auto _ : state) {
        GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&options, output);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

void BM_SaveProject(benchmark::State& state)
{
    const MenuDefinition menu = MakeMenu(state.range(0));
    const BenchFolder folder;
    const fs::path file = folder.Path() / "bench.vtm";
    for (auto _ : state) {
        SaveProject(menu, file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ProjectText(menu).size()));
}

void BM_LoadProject(benchmark::State& state)
{
    const MenuDefinition menu = MakeMenu(state.range(0));
    const BenchFolder folder;
    const fs::path file = folder.Path() / "bench.vtm";
    SaveProject(menu, file);
    for (auto _ : state) {
        ProjectData data = LoadProject(file);
        benchmark::DoNotOptimize(data.EntryLines.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ProjectText(menu).size()));
}

}  // namespace

BENCHMARK(BM_PreviewPage)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BodyCodeInPlace)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewFloor)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckMenu)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImportPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPageParseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadProject)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
