#pragma once
// The byte rules of the pages the internal editor opens and writes: which
// line break a page read from a file is written back with, and how its lines
// are cut and written. Bytes are never converted otherwise.

#include <cstring>
#include <string_view>

namespace valtrove::core {

// CR LF when the bytes hold a CR anywhere, else LF (no bytes included).
inline std::string_view PageLineBreakOf(std::string_view bytes) {
    return bytes.find('\r') != std::string_view::npos ? std::string_view("\r\n") : std::string_view("\n");
}

// Appends every line of `text` to `out`, each followed by `lineBreak`. A line
// ends at LF or CR LF; the text after the last LF, if any, is one more line;
// a lone CR stays part of its line. `out` is any byte container with
// append(const char*, length).
template <typename Out>
void AppendPageLines(Out& out, std::string_view text, std::string_view lineBreak) {
    const char* line = text.data();
    const char* const end = line + text.size();
    while (line < end) {
        const auto* lf = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        const char* const lineEnd = lf != nullptr ? lf : end;
        const char* const contentEnd = (lf != nullptr && lineEnd > line && lineEnd[-1] == '\r') ? lineEnd - 1 : lineEnd;
        out.append(line, contentEnd - line);
        out.append(lineBreak.data(), static_cast<std::ptrdiff_t>(lineBreak.size()));
        line = lf != nullptr ? lf + 1 : end;
    }
}

}  // namespace valtrove::core
