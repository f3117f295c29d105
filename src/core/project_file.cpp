#include "core/project_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace valtrove::core {

namespace {

constexpr std::string_view kHeader = "Valtrove Project File. Do Not Edit!";
constexpr std::string_view kBreak = "\r\n";
constexpr int kFieldCount = 5;  // lines 1..5
constexpr std::size_t kFirstEntryLine = 1 + kFieldCount;

// What keeps a text from standing on its own line of the file.
const char* TextProblem(std::string_view text) {
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        return "holds a line break";
    }
    if (text.find('\0') != std::string_view::npos) {
        return "holds a NUL byte";
    }
    return nullptr;
}

bool KeepsInHeader(char c) {
    return c > ' ' && c <= '~' && c != '%' && c != '&' && c != '=';
}

void AppendOption(std::string& out, std::string_view key, std::string_view value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += out.empty() ? ' ' : '&';
    out += key;
    out += '=';
    for (const char c : value) {
        if (KeepsInHeader(c)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A percent code that is not one stays as written.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && HexValue(text[at + 1]) >= 0 && HexValue(text[at + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[at + 1]) * 16 + HexValue(text[at + 2]));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

// The options part of the header line: empty for a menu without options.
std::string OptionsText(const MenuOptions& options) {
    std::string out;
    if (!options.Label.empty()) {
        AppendOption(out, "label", options.Label);
    }
    if (!options.GoButtonText.empty()) {
        AppendOption(out, "go-button", options.GoButtonText);
    }
    switch (options.Target) {
    case OpenIn::Parent:
        break;
    case OpenIn::Top:
        AppendOption(out, "open-in", "top");
        break;
    case OpenIn::Self:
        AppendOption(out, "open-in", "self");
        break;
    case OpenIn::NewWindow:
        AppendOption(out, "open-in", "new");
        break;
    }
    if (options.ShowPromptAgain) {
        AppendOption(out, "prompt-again", "1");
    }
    if (options.Script == ScriptStyle::SeparateFile) {
        AppendOption(out, "script", "file");
    }
    if (options.NoScriptLinks) {
        AppendOption(out, "noscript-links", "1");
    }
    if (options.MarkCurrent) {
        AppendOption(out, "mark-current", "1");
    }
    return out;
}

}  // namespace

std::string ProjectHeader(const MenuOptions& options) {
    return std::string(kHeader) + OptionsText(options);
}

MenuOptions OptionsFromHeader(std::string_view line) {
    MenuOptions options;
    if (line.substr(0, kHeader.size()) != kHeader || line.substr(kHeader.size(), 1) != " ") {
        return options;
    }
    std::string_view rest = line.substr(kHeader.size() + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = pair.substr(0, equals);
        const std::string value = PercentDecoded(pair.substr(equals + 1));
        if (key == "label") {
            options.Label = value;
        } else if (key == "go-button") {
            options.GoButtonText = value;
        } else if (key == "open-in") {
            options.Target = value == "top"    ? OpenIn::Top
                             : value == "self" ? OpenIn::Self
                             : value == "new"  ? OpenIn::NewWindow
                                               : OpenIn::Parent;
        } else if (key == "prompt-again") {
            options.ShowPromptAgain = value == "1";
        } else if (key == "script") {
            options.Script = value == "file" ? ScriptStyle::SeparateFile : ScriptStyle::InPage;
        } else if (key == "noscript-links") {
            options.NoScriptLinks = value == "1";
        } else if (key == "mark-current") {
            options.MarkCurrent = value == "1";
        }
    }
    return options;
}

std::string ProjectText(const MenuDefinition& menu) {
    const MenuStyle& style = menu.Style;
    const std::string_view fields[kFieldCount] = {style.Color, style.Background, style.Width, style.FontWeight,
                                                  menu.MenuName};

    const std::string options = OptionsText(menu.Options);
    std::size_t size = kHeader.size() + options.size() + kBreak.size();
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
    text += options;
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
    std::string* const fields[kFieldCount] = {&data.Color, &data.Background, &data.Width, &data.FontWeight,
                                              &data.MenuName};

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
        } else {
            data.Options = OptionsFromHeader(std::string_view(pos, static_cast<std::size_t>(stop - pos)));
        }
        ++lineIndex;

        pos = stop;
        if (pos < end) {
            pos += (*pos == '\r' && pos + 1 < end && pos[1] == '\n') ? 2 : 1;
        }
    }
    if (!data.EntryLines.empty()) {
        if (data.EntryLines.back().find_first_not_of(" \t\n\v\f\r") != std::string::npos) {
            data.UnreadLastLine = std::move(data.EntryLines.back());
        }
        data.EntryLines.pop_back();
    }
    return data;
}

std::vector<MenuProblem> LoadNotes(const ProjectData& data) {
    if (data.UnreadLastLine.empty()) {
        return {};
    }
    MenuProblem note;
    note.Level = ProblemLevel::Note;
    note.Message = "The file's last line \"" + data.UnreadLastLine +
                   "\" was not read as an entry: the last line of a project file never is. To keep the entry, "
                   "add an empty line after it in the file and load the file again.";
    return {note};
}

bool CanBeProjectText(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lineStart = i + 1;
        } else if (i - lineStart >= kMaxProjectLine) {
            return false;
        }
    }
    return true;
}

std::string ProjectFieldProblem(const MenuDefinition& menu) {
    const MenuStyle& style = menu.Style;
    const std::pair<const char*, std::string_view> fields[kFieldCount] = {{"Color", style.Color},
                                                                          {"Background", style.Background},
                                                                          {"Width", style.Width},
                                                                          {"Font weight", style.FontWeight},
                                                                          {"Menu name", menu.MenuName}};
    const std::string tooLong = " is longer than " + std::to_string(kMaxProjectLine) + " bytes";
    if (kHeader.size() + OptionsText(menu.Options).size() > kMaxProjectLine) {
        return "Options line" + tooLong;
    }
    for (const auto& [name, text] : fields) {
        if (const char* problem = TextProblem(text)) {
            return std::string(name) + " " + problem;
        }
        if (text.size() > kMaxProjectLine) {
            return name + tooLong;
        }
    }
    for (std::size_t i = 0; i < menu.Entries.size(); ++i) {
        const MenuEntry& entry = menu.Entries[i];
        const std::string name = "Entry " + std::to_string(i + 1);
        if (const char* problem = TextProblem(entry.Item)) {
            return name + " " + problem + " in its caption";
        }
        if (const char* problem = TextProblem(entry.URL)) {
            return name + " " + problem + " in its URL";
        }
        if (entry.Item.find('=') != std::string::npos) {
            return name + " holds \"=\" in its caption";
        }
        if (entry.Item.size() + 1 + entry.URL.size() > kMaxProjectLine) {
            return name + tooLong;
        }
    }
    return {};
}

void SaveProject(const MenuDefinition& menu, const std::filesystem::path& path) {
    if (std::string problem = ProjectFieldProblem(menu); !problem.empty()) {
        throw ProjectFieldError(problem);
    }
    SaveFile(path, ProjectText(menu));
}

ProjectData LoadProject(const std::filesystem::path& path) {
    return ProjectFromFileText(ReadWholeFile(path), path);
}

ProjectData ProjectFromFileText(const std::string& text, const std::filesystem::path& path) {
    if (!CanBeProjectText(text)) {
        throw FileError("Not a menu project file: " + path.string());
    }
    return ParseProject(text);
}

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
    menu.Options = std::move(data.Options);
    return menu;
}

}  // namespace valtrove::core
