#include "cli/streams.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace valtrove::cli {

bool ReadWholeStream(int fd, std::string& bytes, std::string& cause, std::size_t maxBytes) {
    char buffer[1 << 16];
    for (;;) {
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
        const std::string::size_type slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            return std::strerror(errno);
        }
    }
    return "the system refused the write";
}

}  // namespace valtrove::cli
