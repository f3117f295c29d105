/*
 * Moves whole byte strings through file descriptors and words failures and file names for
 * messages. The read and write loops set the cause only when they return false. SaveFailureCause
 * inspects the path after the failed save, so it describes the file system as it stands at that
 * moment. ShownName finds controls with ControlLength, spells them with AppendEscape and carries
 * one quoting state along the text.
 */
#include "cli/streams.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace valtrove::cli {

bool ReadWholeStream(int fd, std::string& bytes, std::string& cause, std::size_t maxBytes) {
    char buffer[1 << 16];
    for (;;) {
        // Tested before each read, so the string can overshoot by up to one buffer before the call
        // fails, while exactly maxBytes still passes. Bytes already in the string on entry count
        // too, because reads append.
        if (bytes.size() > maxBytes) {
            cause = "too large (over " + std::to_string(maxBytes >> 20) + " MB)";
            return false;
        }
        const ::ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            cause = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool WriteWholeStream(int fd, std::string_view bytes, std::string& cause) {
    while (!bytes.empty()) {
        const ::ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            cause = std::strerror(errno);
            return false;
        }
        // A write may take only part of the bytes; the next round sends the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string SaveFailureCause(const std::string& path, const core::FileError& error) {
    if (std::string reason = error.Reason(); !reason.empty()) {
        return reason;
    }
    struct ::stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return std::strerror(EISDIR);
        }
        if (!S_ISREG(info.st_mode)) {
            return "not a plain file";
        }
        if (::access(path.c_str(), W_OK) != 0) {
            return std::strerror(errno);
        }
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    } else {
        // With no file there yet, the save depends on its folder: "a.html" gives ".", "/a.html"
        // gives "/", "out/a.html" gives "out".
        const std::string::size_type slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            return std::strerror(errno);
        }
    }
    return "the system refused the write";
}

namespace {

// The length of the control character at the start of `text`: 1 for a C0
// control or DEL, 2 for a C1 control as UTF-8 writes it (C2 80 to C2 9F);
// 0 for anything else, other bytes not of UTF-8 included (they may be a
// page's Windows-1252 characters, and a UTF-8 terminal shows them as they
// are).
std::size_t ControlLength(std::string_view text) {
    // Needs a non-empty text. The cast matters: as a signed char, 0xC2 would be negative and pass
    // for a C0 control.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) < 0x20 || byte(0) == 0x7F) {
        return 1;
    }
    if (byte(0) == 0xC2 && text.size() > 1 && byte(1) >= 0x80 && byte(1) <= 0x9F) {
        return 2;
    }
    return 0;
}

// The escape of one byte inside $'...'.
void AppendEscape(std::string& out, unsigned char byte) {
    static constexpr char kNamed[] = "abtnvfr";
    // Codes 7 to 13 are contiguous, so a line feed (10) picks index 3, 'n'.
    if (byte >= '\a' && byte <= '\r') {
        out += '\\';
        out += kNamed[byte - '\a'];
        return;
    }
    out += '\\';
    // Three octal digits, zeros kept: 27 becomes \033.
    out += static_cast<char>('0' + ((byte >> 6) & 7));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string ShownName(std::string_view name) {
    bool plain = true;
    for (std::size_t i = 0; i < name.size() && plain; ++i) {
        plain = ControlLength(name.substr(i)) == 0;
    }
    if (plain) {
        return std::string(name);
    }
    std::string out;
    enum { Outside, Quoted, Escaped } state = Outside;
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t length = ControlLength(name.substr(i)); length != 0) {
            if (state != Escaped) {
                out += state == Quoted ? "'$'" : "$'";
                state = Escaped;
            }
            for (std::size_t k = 0; k < length; ++k) {
                AppendEscape(out, static_cast<unsigned char>(name[i + k]));
            }
            i += length;
            continue;
        }
        if (state != Quoted) {
            // After an escape, the first quote closes $'...' and the second opens a plain part.
            out += state == Escaped ? "''" : "'";
            state = Quoted;
        }
        if (name[i] == '\'') {
            // Single quotes cannot hold a quote, so close, escape it, reopen.
            out += "'\\''";
        } else {
            out += name[i];
        }
        ++i;
    }
    // At least one control was found, so a quote of either kind is open here.
    out += '\'';
    return out;
}

}  // namespace valtrove::cli
