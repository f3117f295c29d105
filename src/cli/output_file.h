#pragma once
// Whole-file reads and writes for valtrove-gen, reporting the system's cause
// of a failure instead of throwing.

#include <string>
#include <string_view>

namespace valtrove::cli {

// Every byte of the file, or of standard input for fd 0. On failure returns
// false with the cause (as strerror words it) in `cause`.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& cause);
bool ReadWholeStream(int fd, std::string& bytes, std::string& cause);

// Writes all bytes to an open descriptor (standard output).
bool WriteWholeStream(int fd, std::string_view bytes, std::string& cause);

// Writes bytes to a new file in the target's folder and renames it over the
// target, so readers see the old file or the whole new one and a failure
// leaves the old file as it was. A target that is a link is replaced by the
// file, never written through; an existing file's permission bits are kept.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& cause);

}  // namespace valtrove::cli
