#pragma once
// Standard input and output as whole texts, and the words for why a file
// could not be written, for valtrove-gen's messages.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/files.h"

namespace valtrove::cli {

// Every byte until the end of the stream, up to `maxBytes`; on failure
// false with the system's words for the cause in `cause`, and for a stream
// that holds more than `maxBytes` false with "too large (over N MB)".
bool ReadWholeStream(int fd, std::string& bytes, std::string& cause, std::size_t maxBytes);

// All bytes, or false with the cause.
bool WriteWholeStream(int fd, std::string_view bytes, std::string& cause);

// Why a save to `path` failed: the reason the error carries, else what
// asking the system about the path and its folder finds.
std::string SaveFailureCause(const std::string& path, const core::FileError& error);

// A file name (or any text) as valtrove-gen prints it: as it is, unless it
// holds a control character, which may split a line or act on a terminal
// (C0 controls, DEL, and the C1 controls as UTF-8 writes them). Such a text
// is quoted for the shell, as ls quotes names: the other parts in single
// quotes, the controls as $'...' escapes, so "a<LF>b.html" prints as
// 'a'$'\n''b.html' and can be pasted back into a command.
std::string ShownName(std::string_view name);

}  // namespace valtrove::cli
