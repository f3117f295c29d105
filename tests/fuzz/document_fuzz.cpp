// The editor's page rules on any bytes: a page opened and saved again opens
// as the same page, with the same line break, and saving it once more writes
// the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/page_text.h"
#include "fuzz_check.h"

using namespace valtrove::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view lineBreak = PageLineBreakOf(bytes);

    std::string saved;
    AppendPageLines(saved, bytes, lineBreak);
    FUZZ_CHECK(PageLineBreakOf(saved) == lineBreak);
    FUZZ_CHECK(saved.empty() == bytes.empty());
    FUZZ_CHECK(saved.empty() || std::string_view(saved).ends_with(lineBreak));
    // One line per LF, and one more for text after the last LF.
    const auto lines = std::count(bytes.begin(), bytes.end(), '\n') + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
    FUZZ_CHECK(std::count(saved.begin(), saved.end(), '\n') == lines);

    std::string again;
    AppendPageLines(again, saved, PageLineBreakOf(saved));
    FUZZ_CHECK(again == saved);
    return 0;
}
