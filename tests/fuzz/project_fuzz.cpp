// The project reader on any bytes. What it accepts as a project can be saved
// and reads back as the same fields and entries.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/project_file.h"
#include "fuzz_check.h"

using namespace valtrove::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ProjectData read = ParseProject(text);
    if (!CanBeProjectText(text)) {
        return 0;
    }

    MenuDefinition menu;
    menu.Style.Color = read.Color;
    menu.Style.Background = read.Background;
    menu.Style.Width = read.Width;
    menu.Style.FontWeight = read.FontWeight;
    menu.MenuName = read.MenuName;
    menu.Options = read.Options;
    menu.Entries.clear();
    // The one thing that cannot be saved back: an entry line of the longest
    // length without "=", which gains one on saving.
    bool longestWithoutEquals = false;
    for (const std::string& line : read.EntryLines) {
        menu.Entries.push_back(EntryFromLine(line));
        longestWithoutEquals |= line.size() == kMaxProjectLine && line.find('=') == std::string::npos;
    }
    // Options read from a hand-made header may take more room written back.
    const bool optionsTooLong = ProjectHeader(read.Options).size() > kMaxProjectLine;
    const std::string problem = ProjectFieldProblem(menu);
    FUZZ_CHECK(problem.empty() == !(longestWithoutEquals || optionsTooLong));
    if (!problem.empty()) {
        FUZZ_CHECK(problem.ends_with(" is longer than 65536 bytes"));
        return 0;
    }

    const std::string saved = ProjectText(menu);
    FUZZ_CHECK(CanBeProjectText(saved));
    const ProjectData again = ParseProject(saved);
    FUZZ_CHECK(again.Color == read.Color);
    FUZZ_CHECK(again.Background == read.Background);
    FUZZ_CHECK(again.Width == read.Width);
    FUZZ_CHECK(again.FontWeight == read.FontWeight);
    FUZZ_CHECK(again.MenuName == read.MenuName);
    FUZZ_CHECK(again.Options == read.Options);
    FUZZ_CHECK(again.EntryLines.size() == menu.Entries.size());
    for (std::size_t i = 0; i < menu.Entries.size(); ++i) {
        const MenuEntry entry = EntryFromLine(again.EntryLines[i]);
        FUZZ_CHECK(entry.Item == menu.Entries[i].Item);
        FUZZ_CHECK(entry.URL == menu.Entries[i].URL);
    }
    return 0;
}
