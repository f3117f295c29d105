#include "core/project_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#define VALTROVE_POSIX_FILES 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#include <iterator>
#endif

namespace valtrove::core {

namespace {

constexpr std::string_view kHeader = "Valtrove Project File. Do Not Edit!";
constexpr std::string_view kBreak = "\r\n";
constexpr int kFieldCount = 5;     // lines 1..5
constexpr std::size_t kFirstEntryLine = 1 + kFieldCount;

[[noreturn]] void ThrowCannotCreate(const std::filesystem::path& path) {
    throw FileError("Cannot create file " + path.string());
}

[[noreturn]] void ThrowCannotOpen(const std::filesystem::path& path) {
    throw FileError("Cannot open file " + path.string());
}

// "<target>.tmp-XXXXXX" in the target's folder, so the final rename never
// crosses file systems.
std::filesystem::path TempPathFor(const std::filesystem::path& target) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string suffix = ".tmp-";
    for (int i = 0; i < 6; ++i) {
        suffix += kAlphabet[pick(generator)];
    }
    std::filesystem::path temp = target;
    temp += suffix;
    return temp;
}

#ifdef VALTROVE_POSIX_FILES

// Owns the temporary file until it has been renamed over the target; any
// early exit closes and removes it.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = TempPathFor(target);
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                  0666);  // the umask applies
            if (fd >= 0) {
                fd_ = fd;
                path_ = std::move(candidate);
                return;
            }
            if (errno != EEXIST) {
                return;
            }
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    const std::filesystem::path& Path() const { return path_; }

    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }
    // After a successful rename the file belongs to the target's name.
    void Release() { path_.clear(); }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ::ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void SyncFolderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: the new file is already in place
        ::close(fd);
    }
}

#endif  // VALTROVE_POSIX_FILES

}  // namespace

std::string ProjectText(const MenuDefinition& menu) {
    const MenuStyle& style = menu.Style;
    const std::string_view fields[kFieldCount] = {style.Color, style.Background, style.Width,
                                                  style.FontWeight, menu.MenuName};

    std::size_t size = kHeader.size() + kBreak.size();
    for (std::string_view field : fields) {
        size += field.size() + kBreak.size();
    }
    for (const MenuEntry& entry : menu.Entries) {
        size += entry.Item.size() + 1 + entry.URL.size() + kBreak.size();
    }
    size += kBreak.size();

    std::string text;
    text.reserve(size);
    text += kHeader;
    text += kBreak;
    for (std::string_view field : fields) {
        text += field;
        text += kBreak;
    }
    for (const MenuEntry& entry : menu.Entries) {
        text += entry.Item;
        text += '=';
        text += entry.URL;
        text += kBreak;
    }
    text += kBreak;
    return text;
}

ProjectData ParseProject(const std::string& text) {
    ProjectData data;
    std::string* const fields[kFieldCount] = {&data.Color, &data.Background, &data.Width,
                                              &data.FontWeight, &data.MenuName};

    const char* const begin = text.data();
    const char* const end = begin + text.size();

    // Sized once from the LF count (or the CR count in a CR-only file), so the
    // entry list never reallocates while it is filled.
    std::size_t breaks = static_cast<std::size_t>(std::count(begin, end, '\n'));
    if (breaks == 0) {
        breaks = static_cast<std::size_t>(std::count(begin, end, '\r'));
    }
    if (breaks > kFirstEntryLine) {
        data.EntryLines.reserve(breaks - kFirstEntryLine);
    }

    // The next CR and the next LF are tracked separately and each is looked
    // up again only once the scan has passed it, so every byte is searched
    // once.
    const auto find = [end](const char* from, char wanted) {
        const void* hit = std::memchr(from, wanted, static_cast<std::size_t>(end - from));
        return hit != nullptr ? static_cast<const char*>(hit) : end;
    };
    const char* nextCr = find(begin, '\r');
    const char* nextLf = find(begin, '\n');

    // Every line from the first entry line on is collected; the last line of
    // the file is never an entry, so it is dropped at the end.
    std::size_t lineIndex = 0;
    const char* pos = begin;
    while (pos < end) {
        if (nextCr < pos) {
            nextCr = find(pos, '\r');
        }
        if (nextLf < pos) {
            nextLf = find(pos, '\n');
        }
        const char* const stop = std::min(nextCr, nextLf);
        if (lineIndex >= kFirstEntryLine) {
            data.EntryLines.emplace_back(pos, stop);
        } else if (lineIndex >= 1) {
            fields[lineIndex - 1]->assign(pos, stop);
        }
        ++lineIndex;

        pos = stop;
        if (pos < end) {
            pos += (*pos == '\r' && pos + 1 < end && pos[1] == '\n') ? 2 : 1;
        }
    }
    if (!data.EntryLines.empty()) {
        data.EntryLines.pop_back();
    }
    return data;
}

#ifdef VALTROVE_POSIX_FILES

void SaveProject(const MenuDefinition& menu, const std::filesystem::path& path) {
    const std::string text = ProjectText(menu);

    TempFile temp(path);
    if (!temp.IsOpen()) {
        ThrowCannotCreate(path);
    }
    if (!WriteAll(temp.Descriptor(), text)) {
        ThrowCannotCreate(path);
    }
    // An existing target keeps its permission bits; a new file gets the
    // umask-filtered default it was created with.
    struct ::stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
        if (::fchmod(temp.Descriptor(), target.st_mode & 07777) != 0) {
            ThrowCannotCreate(path);
        }
    }
    if (::fsync(temp.Descriptor()) != 0 || !temp.Close()) {
        ThrowCannotCreate(path);
    }
    std::error_code error;
    std::filesystem::rename(temp.Path(), path, error);
    if (error) {
        ThrowCannotCreate(path);
    }
    temp.Release();
    SyncFolderOf(path);
}

ProjectData LoadProject(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowCannotOpen(path);
    }
    std::string text;
    struct ::stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        text.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
        const ::ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            ThrowCannotOpen(path);
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ParseProject(text);
}

#else  // standard library only

void SaveProject(const MenuDefinition& menu, const std::filesystem::path& path) {
    const std::string text = ProjectText(menu);

    std::filesystem::path tempPath;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
        tempPath = TempPathFor(path);
        file = std::fopen(tempPath.string().c_str(), "wbx");
    }
    if (file == nullptr) {
        ThrowCannotCreate(path);
    }
    std::error_code ignored;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         std::fflush(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        std::filesystem::remove(tempPath, ignored);
        ThrowCannotCreate(path);
    }
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!error && std::filesystem::is_regular_file(status)) {
        std::filesystem::permissions(tempPath, status.permissions(),
                                     std::filesystem::perm_options::replace, error);
    }
    error.clear();
    std::filesystem::rename(tempPath, path, error);
    if (error) {
        std::filesystem::remove(tempPath, ignored);
        ThrowCannotCreate(path);
    }
}

ProjectData LoadProject(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ThrowCannotOpen(path);
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        ThrowCannotOpen(path);
    }
    return ParseProject(text);
}

#endif

}  // namespace valtrove::core

namespace valtrove::core {

namespace {

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

}  // namespace

MenuDefinition DefinitionFromProject(const ProjectData& data) {
    return DefinitionFromProject(ProjectData(data));
}

MenuDefinition DefinitionFromProject(ProjectData&& data) {
    MenuDefinition menu;
    menu.MenuName = std::move(data.MenuName);
    menu.Entries.clear();
    menu.Entries.reserve(data.EntryLines.size());
    for (std::string& line : data.EntryLines) {
        // Split at the first "=" as EntryFromLine does; the URL keeps the
        // line's own buffer.
        MenuEntry& entry = menu.Entries.emplace_back();
        const std::string::size_type equals = line.find('=');
        if (equals != std::string::npos) {
            entry.Item.assign(line, 0, equals);
            line.erase(0, equals + 1);
        }
        entry.URL = std::move(line);
    }
    menu.Style.ColorEnabled = !IsBlank(data.Color);
    menu.Style.Color = std::move(data.Color);
    menu.Style.BackgroundEnabled = !IsBlank(data.Background);
    menu.Style.Background = std::move(data.Background);
    menu.Style.Width = std::move(data.Width);
    menu.Style.FontWeight = std::move(data.FontWeight);
    return menu;
}

}  // namespace valtrove::core
