#include "core/code_generator.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace valtrove::core {

namespace {

constexpr std::string_view kBreak = "\r\n";

constexpr std::string_view kScriptOpen =
    "<script language=\"JavaScript\" type=\"text/JavaScript\">";
constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kFunctionLine = "function QVL_Menu(targetpage,selected){";
constexpr std::string_view kNavigateLine =
    "if (selected.options[selected.selectedIndex].value!=\"\"){  "
    "eval(targetpage+\".location='\"+selected.options[selected.selectedIndex]"
    ".value+\"'\");";
constexpr std::string_view kClosingBraces = "}}";
constexpr std::string_view kCommentClose = "//-->";
constexpr std::string_view kScriptClose = "</script>";

// The second function, for a menu whose entries open in a new window: the
// window gets no access to the page that opened it.
constexpr std::string_view kOpenFunctionLine = "function QVL_MenuOpen(selected){";
constexpr std::string_view kOpenLine =
    "if (selected.options[selected.selectedIndex].value!=\"\"){  "
    "window.open(selected.options[selected.selectedIndex].value,\"_blank\",\"noopener\");";

constexpr std::string_view kSelectOpen = "<select name=\"";
constexpr std::string_view kSelectHandler = "\" onChange=\"QVL_Menu('parent',this)\"";
constexpr std::string_view kLabelOpen = "\" aria-label=\"";
constexpr std::string_view kChangeOpen = "\" onChange=\"";
constexpr std::string_view kButtonOpen = "<button type=\"button\" onClick=\"";
constexpr std::string_view kButtonClose = "</button>";
constexpr std::string_view kFromChange = "this";
constexpr std::string_view kFromButton = "this.previousElementSibling";
constexpr std::string_view kSelectOpenEnd = " >";
constexpr std::string_view kSelectClose = "  </select>";
constexpr std::string_view kOptionOpen = "<option value=\"";
constexpr std::string_view kOptionSelected = "\" selected>";
constexpr std::string_view kOptionPlain = "\">";
constexpr std::string_view kOptionClose = "</option>";

constexpr std::string_view kPageOpen = "<html><head>";
constexpr std::string_view kHeadClose = "</head><body>";
constexpr std::string_view kPageClose = "</body></html>";

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The characters each place rewrites, and what each one becomes.
constexpr std::string_view SpecialCharacters(TextPlace place) {
    switch (place) {
    case TextPlace::OptionValue:
        return "'\"\\&";
    case TextPlace::OptionText:
        return "<";
    case TextPlace::AttributeText:
        break;
    }
    return "\"<&";
}

// Per byte, a bit for each place that rewrites it: the texts are scanned
// with one look-up per byte (find_first_of would search the set per byte).
constexpr unsigned char PlaceBit(TextPlace place) {
    return static_cast<unsigned char>(1u << static_cast<unsigned>(place));
}

constexpr std::array<unsigned char, 256> MakeSpecialBytes() {
    std::array<unsigned char, 256> bytes{};
    for (const TextPlace place : {TextPlace::OptionValue, TextPlace::OptionText, TextPlace::AttributeText}) {
        for (const char c : SpecialCharacters(place)) {
            bytes[static_cast<unsigned char>(c)] |= PlaceBit(place);
        }
    }
    return bytes;
}

constexpr std::array<unsigned char, 256> kSpecialBytes = MakeSpecialBytes();

// Eight bytes at a time: a word is tested for every special byte of a
// place at once (a byte equal to c leaves a zero byte in word ^ c).
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

constexpr std::uint64_t HasZeroByte(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighs;
}

constexpr std::uint64_t HasByte(std::uint64_t word, char c) {
    return HasZeroByte(word ^ (kOnes * static_cast<unsigned char>(c)));
}

template <TextPlace place>
constexpr bool WordHasSpecial(std::uint64_t word) {
    if constexpr (place == TextPlace::OptionValue) {
        return (HasByte(word, '\'') | HasByte(word, '"') | HasByte(word, '\\') | HasByte(word, '&')) != 0;
    } else if constexpr (place == TextPlace::OptionText) {
        return HasByte(word, '<') != 0;
    } else {
        return (HasByte(word, '"') | HasByte(word, '<') | HasByte(word, '&')) != 0;
    }
}

std::uint64_t LoadWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The select element's texts are copied a chunk at a time up to the next
// byte their place rewrites: sixteen bytes compared at once where the
// compiler offers vectors, else a word as above.
#if defined(__GNUC__)
using ChunkBytes = unsigned char __attribute__((vector_size(16)));
using ChunkWords = std::uint64_t __attribute__((vector_size(16)));

struct Chunk {
    static constexpr std::size_t kSize = 16;
    ChunkBytes bytes;

    static Chunk Load(const char* at) {
        Chunk chunk;
        std::memcpy(&chunk.bytes, at, kSize);
        return chunk;
    }
    void Store(char* at) const { std::memcpy(at, &bytes, kSize); }

    template <TextPlace place>
    bool HasSpecial() const {
        ChunkBytes found;
        if constexpr (place == TextPlace::OptionValue) {
            found = (bytes == '\'') | (bytes == '"') | (bytes == '\\') | (bytes == '&');
        } else if constexpr (place == TextPlace::OptionText) {
            found = bytes == '<';
        } else {
            found = (bytes == '"') | (bytes == '<') | (bytes == '&');
        }
        const ChunkWords words = reinterpret_cast<ChunkWords>(found);
        return (words[0] | words[1]) != 0;
    }
};
#else
struct Chunk {
    static constexpr std::size_t kSize = 8;
    std::uint64_t word;

    static Chunk Load(const char* at) { return Chunk{LoadWord(at)}; }
    void Store(char* at) const { std::memcpy(at, &word, kSize); }

    template <TextPlace place>
    bool HasSpecial() const {
        return WordHasSpecial<place>(word);
    }
};
#endif

// The first byte at or after `from` that `place` rewrites, or npos.
template <TextPlace place>
std::size_t FindSpecialIn(std::string_view text, std::size_t from) {
    while (text.size() - from >= 8 && !WordHasSpecial<place>(LoadWord(text.data() + from))) {
        from += 8;
    }
    constexpr unsigned char bit = PlaceBit(place);
    for (; from < text.size(); ++from) {
        if ((kSpecialBytes[static_cast<unsigned char>(text[from])] & bit) != 0) {
            return from;
        }
    }
    return std::string_view::npos;
}

std::size_t FindSpecial(std::string_view text, std::size_t from, TextPlace place) {
    switch (place) {
    case TextPlace::OptionValue:
        return FindSpecialIn<TextPlace::OptionValue>(text, from);
    case TextPlace::OptionText:
        return FindSpecialIn<TextPlace::OptionText>(text, from);
    case TextPlace::AttributeText:
        break;
    }
    return FindSpecialIn<TextPlace::AttributeText>(text, from);
}

std::string_view Replacement(char c, TextPlace place) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '\'':
        return "%27";
    case '\\':
        return "%5C";
    default:
        return place == TextPlace::OptionValue ? std::string_view("%22") : std::string_view("&quot;");
    }
}

// The most bytes one byte of a text becomes ("&quot;").
constexpr std::size_t kMostPerByte = 6;

// Whole numbers other than zero get a unit; "0", "00" and anything else
// that is not plain digits are written as typed.
bool IsNonZeroWholeNumber(std::string_view text) {
    bool nonZero = false;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

bool IsBlankFontWeight(std::string_view trimmed) {
    return trimmed.empty() || trimmed == kNoFontWeight;
}

// The select element is collected in a buffer on the stack and handed to
// the string in large pieces: appending each small piece to the string
// costs more than copying its bytes. Texts are copied eight bytes at a time
// up to the next byte their place rewrites.
class BatchWriter {
public:
    explicit BatchWriter(std::string& out) : out_(out) {}
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;
    ~BatchWriter() { Flush(); }

    void Flush() {
        out_.append(buffer_, used_);
        used_ = 0;
    }

    // Whether `size` more bytes fit the buffer, after flushing it if needed.
    bool Fits(std::size_t size) {
        if (kSize - used_ >= size) {
            return true;
        }
        Flush();
        return size <= kSize;
    }

    // Bytes as they are.
    void Raw(std::string_view bytes) {
        if (Fits(bytes.size())) {
            PutRaw(bytes);
        } else {
            out_.append(bytes);
        }
    }

    // A text rewritten for its place.
    template <TextPlace place>
    void Text(std::string_view text) {
        if (text.size() <= kSize / kMostPerByte && Fits(text.size() * kMostPerByte)) {
            PutText<place>(text);
        } else {
            Flush();
            AppendEncoded(out_, text, place);
        }
    }

    // Where the next bytes go, and the end of what was written there; a
    // writer of several pieces keeps the position in a local variable (a
    // store through a char pointer may change any member).
    char* Cursor() { return buffer_ + used_; }
    void Advance(char* out) { used_ = static_cast<std::size_t>(out - buffer_); }

    // Copies without a room test, after Fits() made room for them.
    static char* CopyRaw(char* out, std::string_view bytes) {
        std::memcpy(out, bytes.data(), bytes.size());
        return out + bytes.size();
    }

    template <TextPlace place>
    static char* CopyText(char* out, std::string_view text) {
        constexpr std::ptrdiff_t kChunk = Chunk::kSize;
        const char* in = text.data();
        const char* const end = in + text.size();
        if (kChunk > 8 && text.size() >= 8 && text.size() < static_cast<std::size_t>(kChunk)) {
            // Shorter than a chunk: two words that overlap.
            const std::uint64_t head = LoadWord(in);
            const std::uint64_t tail = LoadWord(end - 8);
            if (!WordHasSpecial<place>(head) && !WordHasSpecial<place>(tail)) {
                std::memcpy(out, &head, 8);
                std::memcpy(out + text.size() - 8, &tail, 8);
                return out + text.size();
            }
        }
        // From `plain` on, the bytes written so far are the text's own.
        const char* plain = in;
        while (end - in >= kChunk) {
            const Chunk chunk = Chunk::Load(in);
            if (!chunk.HasSpecial<place>()) {
                chunk.Store(out);
                out += kChunk;
                in += kChunk;
                continue;
            }
            out = PutBytes<place>(out, in, in + kChunk);
            in += kChunk;
            plain = in;
        }
        if (in != end && end - plain >= kChunk) {
            // The last chunk of the text, over bytes already written as
            // they are.
            const Chunk chunk = Chunk::Load(end - kChunk);
            if (!chunk.HasSpecial<place>()) {
                chunk.Store(out - (in - (end - kChunk)));
                return out + (end - in);
            }
        }
        return PutBytes<place>(out, in, end);
    }

    void PutRaw(std::string_view bytes) { Advance(CopyRaw(Cursor(), bytes)); }

    template <TextPlace place>
    void PutText(std::string_view text) {
        Advance(CopyText<place>(Cursor(), text));
    }

private:
    template <TextPlace place>
    static char* PutBytes(char* out, const char* in, const char* end) {
        constexpr unsigned char bit = PlaceBit(place);
        for (; in != end; ++in) {
            const char c = *in;
            if ((kSpecialBytes[static_cast<unsigned char>(c)] & bit) != 0) {
                const std::string_view replacement = Replacement(c, place);
                std::memcpy(out, replacement.data(), replacement.size());
                out += replacement.size();
            } else {
                *out++ = c;
            }
        }
        return out;
    }

    static constexpr std::size_t kSize = 16 * 1024;
    std::string& out_;
    std::size_t used_ = 0;
    char buffer_[kSize];
};

const MenuEntry kEmptyEntry{};

// The size of the select element when no text has a byte to rewrite; the
// string is reserved with it once.
std::size_t PlainSelectSize(const MenuDefinition& menu, const std::string& style) {
    const MenuOptions& options = menu.Options;
    std::size_t size = 128 + menu.MenuName.size() + options.Label.size() + options.GoButtonText.size() +
                       style.size();
    const std::size_t fixedPerOption =
        kOptionOpen.size() + kOptionPlain.size() + kOptionClose.size() + kBreak.size();
    size += (menu.Entries.size() + 1) * fixedPerOption;
    for (const MenuEntry& entry : menu.Entries) {
        size += entry.URL.size() + entry.Item.size();
    }
    return size;
}

// The script a choice runs: `subject` is the select as the handler reaches it.
std::string Handler(const MenuOptions& options, std::string_view subject) {
    std::string out;
    if (options.Target == OpenIn::NewWindow) {
        out.append("QVL_MenuOpen(").append(subject).append(")");
    } else {
        out += "QVL_Menu('";
        out += options.Target == OpenIn::Top ? "top" : options.Target == OpenIn::Self ? "self" : "parent";
        out.append("',").append(subject).append(")");
    }
    if (options.ShowPromptAgain) {
        out.append(";").append(subject).append(".selectedIndex=0");
    }
    return out;
}

// An option whose texts may not fit the writer's buffer.
void WriteLongOption(BatchWriter& out, const MenuEntry& entry, bool selected) {
    out.Raw(kOptionOpen);
    out.Text<TextPlace::OptionValue>(entry.URL);
    out.Raw(selected ? kOptionSelected : kOptionPlain);
    out.Text<TextPlace::OptionText>(entry.Item);
    out.Raw(kOptionClose);
    out.Raw(kBreak);
}

constexpr std::size_t kShortTexts = 1024;
constexpr std::size_t kMostFixedPerOption =
    kOptionOpen.size() + kOptionSelected.size() + kOptionClose.size() + kBreak.size();

void WriteOption(BatchWriter& out, const MenuEntry& entry, bool selected) {
    const std::size_t texts = entry.URL.size() + entry.Item.size();
    // Both pieces of the option in one room test.
    if (texts > kShortTexts || !out.Fits(kMostFixedPerOption + texts * kMostPerByte)) {
        WriteLongOption(out, entry, selected);
        return;
    }
    const std::string_view url = entry.URL;
    const std::string_view item = entry.Item;
    char* at = out.Cursor();
    at = BatchWriter::CopyRaw(at, kOptionOpen);
    at = BatchWriter::CopyText<TextPlace::OptionValue>(at, url);
    at = BatchWriter::CopyRaw(at, selected ? kOptionSelected : kOptionPlain);
    at = BatchWriter::CopyText<TextPlace::OptionText>(at, item);
    at = BatchWriter::CopyRaw(at, kOptionClose);
    at = BatchWriter::CopyRaw(at, kBreak);
    out.Advance(at);
}

void WriteSelectElement(BatchWriter& out, const MenuDefinition& menu, const std::string& style) {
    const MenuOptions& options = menu.Options;
    out.Raw(kSelectOpen);
    out.Text<TextPlace::AttributeText>(menu.MenuName);
    if (!options.Label.empty()) {
        out.Raw(kLabelOpen);
        out.Text<TextPlace::AttributeText>(options.Label);
    }
    if (options.GoButtonText.empty()) {
        out.Raw(kChangeOpen);
        out.Raw(Handler(options, kFromChange));
    }
    out.Raw("\"");
    out.Raw(style);
    out.Raw(kSelectOpenEnd);
    out.Raw(kBreak);
    if (menu.Entries.empty()) {
        WriteOption(out, kEmptyEntry, true);
    } else {
        WriteOption(out, menu.Entries.front(), true);
        for (auto entry = menu.Entries.begin() + 1; entry != menu.Entries.end(); ++entry) {
            WriteOption(out, *entry, false);
        }
    }
    out.Raw(kSelectClose);
    if (!options.GoButtonText.empty()) {
        out.Raw(kBreak);
        out.Raw(kButtonOpen);
        out.Raw(Handler(options, kFromButton));
        out.Raw("\">");
        out.Text<TextPlace::OptionText>(options.GoButtonText);
        out.Raw(kButtonClose);
    }
}

// Whether the options need the second head function.
bool OpensNewWindows(const MenuDefinition& menu) {
    return menu.Options.Target == OpenIn::NewWindow;
}

}  // namespace

std::string BuildHeadCode() {
    std::string out;
    for (std::string_view line : {kScriptOpen, kCommentOpen, kFunctionLine}) {
        out += line;
        out += kBreak;
    }
    out += kNavigateLine;
    out += kClosingBraces;
    out += kBreak;
    out += kCommentClose;
    out += kBreak;
    out += kScriptClose;
    return out;
}

std::string BuildHeadCode(const MenuDefinition& menu) {
    std::string out = BuildHeadCode();
    if (OpensNewWindows(menu)) {
        std::string second;
        second.append(kOpenFunctionLine).append(kBreak).append(kOpenLine).append(kClosingBraces).append(kBreak);
        out.insert(out.size() - kCommentClose.size() - kBreak.size() - kScriptClose.size(), second);
    }
    return out;
}

std::size_t EncodedSize(std::string_view text, TextPlace place) {
    std::size_t size = text.size();
    for (std::size_t at = FindSpecial(text, 0, place); at != std::string_view::npos;
         at = FindSpecial(text, at + 1, place)) {
        size += Replacement(text[at], place).size() - 1;
    }
    return size;
}

void AppendEncoded(std::string& out, std::string_view text, TextPlace place) {
    std::size_t from = 0;
    for (std::size_t at = FindSpecial(text, 0, place); at != std::string_view::npos;
         at = FindSpecial(text, from, place)) {
        out.append(text, from, at - from);
        out += Replacement(text[at], place);
        from = at + 1;
    }
    out.append(text, from);
}

std::string Encoded(std::string_view text, TextPlace place) {
    std::string out;
    out.reserve(EncodedSize(text, place));
    AppendEncoded(out, text, place);
    return out;
}

std::string BuildStyleAttribute(const MenuStyle& style) {
    const std::string_view width = Trimmed(style.Width);
    const bool writeColor = style.ColorEnabled && !Trimmed(style.Color).empty();
    const bool writeBackground = style.BackgroundEnabled && !Trimmed(style.Background).empty();
    const bool writeFontWeight = !IsBlankFontWeight(Trimmed(style.FontWeight));
    if (!style.ColorEnabled && !style.BackgroundEnabled && width == "0" && !writeFontWeight) {
        return {};
    }
    std::string out = " style=\"";
    if (width != "0") {
        out += "width: ";
        if (IsNonZeroWholeNumber(width)) {
            out += width;
            out += "px";
        } else {
            AppendEncoded(out, style.Width, TextPlace::AttributeText);
        }
        out += "; ";
    }
    if (writeColor) {
        out += "color:";
        AppendEncoded(out, style.Color, TextPlace::AttributeText);
        out += "; ";
    }
    if (writeBackground) {
        out += "background:";
        AppendEncoded(out, style.Background, TextPlace::AttributeText);
        out += "; ";
    }
    if (writeFontWeight) {
        out += "font-weight:";
        AppendEncoded(out, style.FontWeight, TextPlace::AttributeText);
        out += ';';
    }
    out += '"';
    return out;
}

std::string ChoiceScript(const MenuOptions& options, bool fromButton) {
    return Handler(options, fromButton ? kFromButton : kFromChange);
}

std::string BuildSelectElement(const MenuDefinition& menu) {
    const std::string style = BuildStyleAttribute(menu.Style);
    std::string out;
    out.reserve(PlainSelectSize(menu, style));
    {
        BatchWriter writer(out);
        WriteSelectElement(writer, menu, style);
    }
    return out;
}

std::string BuildBodyCode(const MenuDefinition& menu) {
    return BuildSelectElement(menu);
}

std::string BuildPreviewPage(const MenuDefinition& menu) {
    static constexpr std::string_view kHeadLines[] = {
        kPageOpen,     kScriptOpen,   kCommentOpen, kFunctionLine, kNavigateLine,
        kClosingBraces, kCommentClose, kScriptClose, kHeadClose,
    };
    static constexpr std::string_view kOpenLines[] = {kOpenFunctionLine, kOpenLine, kClosingBraces};
    const std::string style = BuildStyleAttribute(menu.Style);

    std::string out;
    out.reserve(PlainSelectSize(menu, style) + 512);
    for (std::string_view line : kHeadLines) {
        if (line == kCommentClose && OpensNewWindows(menu)) {
            for (std::string_view openLine : kOpenLines) {
                out += openLine;
                out += kBreak;
            }
        }
        out += line;
        out += kBreak;
    }
    {
        BatchWriter writer(out);
        WriteSelectElement(writer, menu, style);
        writer.Raw(kBreak);
        writer.Raw(kPageClose);
    }
    return out;
}

std::string BuildHtml5Page(const MenuDefinition& menu) {
    std::string out;
    out += "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
           "<title>Untitled Document</title>\r\n";
    out += BuildHeadCode(menu);
    out += "\r\n</head>\r\n<body>\r\n";
    out += BuildBodyCode(menu);
    out += "\r\n</body>\r\n</html>\r\n";
    return out;
}

}  // namespace valtrove::core
