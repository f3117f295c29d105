// Reading menus from any bytes: the quick reading, which parses only the
// select elements' own source, finds exactly the menus a parse of the whole
// page finds.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/page_import.h"
#include "fuzz_check.h"

using namespace valtrove::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::vector<PageMenu> quick = MenusFromPage(page);
    const std::vector<PageMenu> whole = MenusFromWholePage(page);
    FUZZ_CHECK(quick.size() == whole.size());
    for (std::size_t i = 0; i < quick.size(); ++i) {
        FUZZ_CHECK(quick[i].Menu == whole[i].Menu);
        FUZZ_CHECK(quick[i].OptionCount == whole[i].OptionCount);
    }
    return 0;
}
