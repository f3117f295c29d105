#include "core/code_generator.h"

#include "core/menu_script.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace valtrove::core {

namespace {

constexpr std::string_view kBreak = "\r\n";

constexpr std::string_view kScriptOpen = "<script language=\"JavaScript\" type=\"text/JavaScript\">";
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
constexpr std::string_view kLabelOpen = "\" aria-label=\"";
constexpr std::string_view kChangeOpen = "\" onChange=\"";
constexpr std::string_view kButtonOpen = "<button type=\"button\" onClick=\"";
// XHTML's spellings: handler names in lower case (XML tells cases apart, and
// only these are handlers there), attributes with values.
constexpr std::string_view kXmlChangeOpen = "\" onchange=\"";
constexpr std::string_view kXmlButtonOpen = "<button type=\"button\" onclick=\"";
constexpr std::string_view kXmlOptionSelected = "\" selected=\"selected\">";
constexpr std::string_view kXmlScriptSrcClose = "\" defer=\"defer\"></script>";
constexpr std::string_view kCurrentLink = "\" aria-current=\"page";
constexpr std::string_view kButtonClose = "</button>";
constexpr std::string_view kFromChange = "this";
constexpr std::string_view kFromButton = "this.previousElementSibling";
constexpr std::string_view kSelectOpenEnd = " >";
// The script file's form: the settings ride on data- attributes, which the
// script reads; no handler and no style attribute.
constexpr std::string_view kDataOpen = " data-menu-open=\"";
constexpr std::string_view kDataPromptAgain = " data-menu-prompt-again=\"1\"";
constexpr std::string_view kDataWidth = " data-menu-width=\"";
constexpr std::string_view kDataColor = " data-menu-color=\"";
constexpr std::string_view kDataBackground = " data-menu-background=\"";
constexpr std::string_view kDataFontWeight = " data-menu-font-weight=\"";
constexpr std::string_view kDataButtonOpen = "<button type=\"button\" data-menu-go=\"1\">";
constexpr std::string_view kScriptSrcOpen = "<script src=\"";
constexpr std::string_view kScriptSrcClose = "\" defer></script>";
constexpr std::string_view kInlineScriptOpen = "<script>";
constexpr std::string_view kNoScriptOpen = "<noscript><ul";
constexpr std::string_view kListLabelOpen = " aria-label=\"";
constexpr std::string_view kLinkOpen = "<li><a href=\"";
constexpr std::string_view kLinkClose = "</a></li>";
constexpr std::string_view kNoScriptClose = "</ul></noscript>";
constexpr std::string_view kSelectClose = "  </select>";
constexpr std::string_view kOptionOpen = "<option value=\"";
constexpr std::string_view kOptionSelected = "\" selected>";
constexpr std::string_view kOptionPlain = "\">";
constexpr std::string_view kOptionClose = "</option>";

constexpr std::string_view kPageOpen = "<html><head>";
constexpr std::string_view kHeadClose = "</head><body>";
constexpr std::string_view kPageClose = "</body></html>";

// How the code of one page is spelled: the option chosen (and chosen again
// when the prompt shows again), whether its link is marked as the current
// page, and XHTML's spellings.
struct Spelling {
    std::size_t Chosen = 0;
    bool Marked = false;
    bool Xhtml = false;
};

constexpr Spelling kHtml{};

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

    // All ones in each byte that `place` rewrites; found bytes of several
    // chunks can be merged with | and tested once.
    using Found = ChunkBytes;
    template <TextPlace place>
    Found FindSpecial() const {
        if constexpr (place == TextPlace::OptionValue) {
            return (bytes == '\'') | (bytes == '"') | (bytes == '\\') | (bytes == '&');
        } else if constexpr (place == TextPlace::OptionText) {
            return bytes == '<';
        } else {
            return (bytes == '"') | (bytes == '<') | (bytes == '&');
        }
    }
    static bool Any(Found found) {
#if defined(__SSE2__)
        // One mask bit per byte found.
        return _mm_movemask_epi8(reinterpret_cast<__m128i>(found)) != 0;
#else
        const ChunkWords words = reinterpret_cast<ChunkWords>(found);
        return (words[0] | words[1]) != 0;
#endif
    }
    template <TextPlace place>
    bool HasSpecial() const {
        return Any(FindSpecial<place>());
    }
};
#else
struct Chunk {
    static constexpr std::size_t kSize = 8;
    std::uint64_t word;

    static Chunk Load(const char* at) { return Chunk{LoadWord(at)}; }
    void Store(char* at) const { std::memcpy(at, &word, kSize); }

    using Found = bool;
    template <TextPlace place>
    Found FindSpecial() const {
        return WordHasSpecial<place>(word);
    }
    static bool Any(Found found) { return found; }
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

// The copies below write through a raw pointer into room made beforehand
// for the most the bytes can become, and return the end of what they wrote.
// Runs of bytes that need no rewriting are copied a chunk at a time; only a
// chunk holding a byte to rewrite is copied byte by byte.
char* CopyRaw(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

template <TextPlace place>
char* CopyBytes(char* out, const char* in, const char* end) {
    constexpr unsigned char bit = PlaceBit(place);
    for (; in != end; ++in) {
        const char c = *in;
        if ((kSpecialBytes[static_cast<unsigned char>(c)] & bit) != 0) {
            out = CopyRaw(out, Replacement(c, place));
        } else {
            *out++ = c;
        }
    }
    return out;
}

// Any text, a chunk at a time. Kept out of line so that the short path
// below stays small enough to be inlined into the loop over the options.
template <TextPlace place>
[[gnu::noinline]] char* CopyChunks(char* out, std::string_view text) {
    constexpr std::ptrdiff_t kChunk = Chunk::kSize;
    const char* in = text.data();
    const char* const end = in + text.size();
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
        out = CopyBytes<place>(out, in, in + kChunk);
        in += kChunk;
        plain = in;
    }
    if (in != end && end - plain >= kChunk) {
        // The last chunk of the text, over bytes already written as they
        // are.
        const Chunk chunk = Chunk::Load(end - kChunk);
        if (!chunk.HasSpecial<place>()) {
            chunk.Store(out - (in - (end - kChunk)));
            return out + (end - in);
        }
    }
    return CopyBytes<place>(out, in, end);
}

// Most texts (a URL, a caption) are one or two chunks long and have no byte
// to rewrite: they are tested and copied as two pieces that overlap, with no
// loop. The rest go a chunk at a time.
template <TextPlace place>
inline char* CopyText(char* out, std::string_view text) {
    constexpr std::size_t kChunk = Chunk::kSize;
    const char* const in = text.data();
    const std::size_t size = text.size();
    if (size >= kChunk && size <= 2 * kChunk) {
        const Chunk head = Chunk::Load(in);
        const Chunk tail = Chunk::Load(in + size - kChunk);
        if (!Chunk::Any(head.FindSpecial<place>() | tail.FindSpecial<place>())) {
            head.Store(out);
            tail.Store(out + size - kChunk);
            return out + size;
        }
    } else if (size >= 8 && size < kChunk) {
        const std::uint64_t head = LoadWord(in);
        const std::uint64_t tail = LoadWord(in + size - 8);
        if (!WordHasSpecial<place>(head) && !WordHasSpecial<place>(tail)) {
            std::memcpy(out, &head, 8);
            std::memcpy(out + size - 8, &tail, 8);
            return out + size;
        }
    }
    return CopyChunks<place>(out, text);
}

// Writes the select element straight into the string through a raw
// pointer. The capacity is reserved once, for the whole element; the size
// is grown a window at a time just ahead of the writing. (Growing the size
// zero-fills the new bytes; a window small enough to stay in the first
// level cache keeps that from costing a second pass over memory.) Each
// piece asks for room for the most its texts can become, so its copies
// need no further test.
class DirectWriter {
public:
    DirectWriter(std::string& out, std::size_t capacity) : out_(out) {
        out_.reserve(out_.size() + capacity);
        at_ = end_ = out_.data() + out_.size();
    }
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;
    // Cuts the string to the bytes written.
    ~DirectWriter() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }

    // Where `size` more bytes may be written; hand the end of what was
    // written there back through Advance(). A writer of several pieces
    // keeps the position in a local variable (a store through a char
    // pointer may change any member).
    char* Room(std::size_t size) {
        if (static_cast<std::size_t>(end_ - at_) < size) {
            Grow(size);
        }
        return at_;
    }
    char* End() const { return end_; }
    void Advance(char* at) { at_ = at; }

    void Raw(std::string_view bytes) { Advance(CopyRaw(Room(bytes.size()), bytes)); }

    template <TextPlace place>
    void Text(std::string_view text) {
        Advance(CopyText<place>(Room(text.size() * kMostPerByte), text));
    }

private:
    void Grow(std::size_t size) {
        const std::size_t used = static_cast<std::size_t>(at_ - out_.data());
        const std::size_t windowEnd = std::min(out_.capacity(), out_.size() + kWindow);
        out_.resize(std::max(used + size, windowEnd));
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    static constexpr std::size_t kWindow = 4 * 1024;
    std::string& out_;
    char* at_;
    char* end_;
};

// The style properties a menu's style gives, each value as written into an
// attribute; Written is false when the menu gets no style at all.
struct StyleValues {
    bool Written = false;
    std::optional<std::string> Width, Color, Background, FontWeight;
};

StyleValues StyleValuesOf(const MenuStyle& style) {
    StyleValues values;
    const std::string_view width = Trimmed(style.Width);
    const bool writeFontWeight = !IsBlankFontWeight(Trimmed(style.FontWeight));
    if (!style.ColorEnabled && !style.BackgroundEnabled && width == "0" && !writeFontWeight) {
        return values;
    }
    values.Written = true;
    if (width != "0") {
        values.Width =
            IsNonZeroWholeNumber(width) ? std::string(width) + "px" : Encoded(style.Width, TextPlace::AttributeText);
    }
    if (style.ColorEnabled && !Trimmed(style.Color).empty()) {
        values.Color = Encoded(style.Color, TextPlace::AttributeText);
    }
    if (style.BackgroundEnabled && !Trimmed(style.Background).empty()) {
        values.Background = Encoded(style.Background, TextPlace::AttributeText);
    }
    if (writeFontWeight) {
        values.FontWeight = Encoded(style.FontWeight, TextPlace::AttributeText);
    }
    return values;
}

const MenuEntry kEmptyEntry{};

constexpr std::size_t kMostFixedPerOption =
    kOptionOpen.size() + kOptionSelected.size() + kOptionClose.size() + kBreak.size();

// The most bytes an option's texts can become.
std::size_t MostOptionTexts(const MenuEntry& entry) {
    return (entry.URL.size() + entry.Item.size()) * kMostPerByte;
}

// The capacity to reserve for the select element, guessed from a few
// entries spread over the menu: reading every entry's sizes first would be
// a pass over the menu of its own. A quarter is added for texts longer than
// the ones read; should the guess still fall short, the writer grows the
// string as it goes.
std::size_t SelectCapacity(const MenuDefinition& menu, const std::string& style) {
    const MenuOptions& options = menu.Options;
    const std::size_t fixed = 512 + menu.MenuName.size() + options.Label.size() + options.GoButtonText.size() +
                              style.size() + kMostFixedPerOption;
    const std::vector<MenuEntry>& entries = menu.Entries;
    if (entries.empty()) {
        return fixed;
    }
    constexpr std::size_t kSamples = 16;
    const std::size_t step = std::max<std::size_t>(1, entries.size() / kSamples);
    std::size_t texts = 0;
    std::size_t sampled = 0;
    for (std::size_t i = 0; i < entries.size(); i += step, ++sampled) {
        texts += entries[i].URL.size() + entries[i].Item.size();
    }
    const std::size_t all = entries.size() * (kMostFixedPerOption + texts / sampled);
    return fixed + all + all / 4;
}

// The script a choice runs: `subject` is the select as the handler reaches it;
// showing the prompt again, it chooses the option `promptIndex`.
std::string Handler(const MenuOptions& options, std::string_view subject, std::size_t promptIndex) {
    std::string out;
    if (options.Target == OpenIn::NewWindow) {
        out.append("QVL_MenuOpen(").append(subject).append(")");
    } else {
        out += "QVL_Menu('";
        out += options.Target == OpenIn::Top ? "top" : options.Target == OpenIn::Self ? "self" : "parent";
        out.append("',").append(subject).append(")");
    }
    if (options.ShowPromptAgain) {
        out.append(";").append(subject).append(".selectedIndex=").append(std::to_string(promptIndex));
    }
    return out;
}

// `selectedText`: how the chosen option's selected attribute is spelled.
inline char* CopyOption(char* at, const MenuEntry& entry, bool selected, std::string_view selectedText) {
    at = CopyRaw(at, kOptionOpen);
    at = CopyText<TextPlace::OptionValue>(at, entry.URL);
    // Most options are not chosen: their end is a copy of a known size.
    at = selected ? CopyRaw(at, selectedText) : CopyRaw(at, kOptionPlain);
    at = CopyText<TextPlace::OptionText>(at, entry.Item);
    at = CopyRaw(at, kOptionClose);
    return CopyRaw(at, kBreak);
}

// The options, the chosen one (the first unless the spelling says another)
// selected; a menu without entries gets one empty option.
void WriteOptions(DirectWriter& out, const std::vector<MenuEntry>& entries, const Spelling& spelling) {
    const std::string_view selected = spelling.Xhtml ? kXmlOptionSelected : kOptionSelected;
    if (entries.empty()) {
        out.Advance(CopyOption(out.Room(kMostFixedPerOption), kEmptyEntry, true, selected));
        return;
    }
    char* at = out.Room(kMostFixedPerOption + MostOptionTexts(entries.front()));
    at = CopyOption(at, entries.front(), spelling.Chosen == 0, selected);
    char* end = out.End();
    const MenuEntry* const chosen = spelling.Chosen < entries.size() ? &entries[spelling.Chosen] : nullptr;
    for (auto entry = entries.begin() + 1; entry != entries.end(); ++entry) {
        const std::size_t most = kMostFixedPerOption + MostOptionTexts(*entry);
        if (static_cast<std::size_t>(end - at) < most) {
            out.Advance(at);
            at = out.Room(most);
            end = out.End();
        }
        at = CopyOption(at, *entry, &*entry == chosen, selected);
    }
    out.Advance(at);
}

bool InScriptFile(const MenuDefinition& menu) {
    return menu.Options.Script == ScriptStyle::SeparateFile;
}

std::string_view TargetName(OpenIn target) {
    switch (target) {
    case OpenIn::Top:
        return "top";
    case OpenIn::Self:
        return "self";
    case OpenIn::NewWindow:
        return "new";
    case OpenIn::Parent:
        break;
    }
    return "parent";
}

// The settings the script file applies, as data- attributes of the select.
void WriteDataAttributes(DirectWriter& out, const MenuDefinition& menu) {
    out.Raw(kDataOpen);
    out.Raw(TargetName(menu.Options.Target));
    out.Raw("\"");
    if (menu.Options.ShowPromptAgain) {
        out.Raw(kDataPromptAgain);
    }
    const StyleValues values = StyleValuesOf(menu.Style);
    const std::pair<std::string_view, const std::optional<std::string>*> properties[] = {
        {kDataWidth, &values.Width},
        {kDataColor, &values.Color},
        {kDataBackground, &values.Background},
        {kDataFontWeight, &values.FontWeight},
    };
    for (const auto& [attribute, value] : properties) {
        if (*value) {
            out.Raw(attribute);
            out.Raw(**value);
            out.Raw("\"");
        }
    }
}

// The select alone; `style` is its style attribute (unused in the script
// file's form).
void WriteSelect(DirectWriter& out, const MenuDefinition& menu, const std::string& style, const Spelling& spelling) {
    const MenuOptions& options = menu.Options;
    out.Raw(kSelectOpen);
    out.Text<TextPlace::AttributeText>(menu.MenuName);
    if (!options.Label.empty()) {
        out.Raw(kLabelOpen);
        out.Text<TextPlace::AttributeText>(options.Label);
    }
    if (InScriptFile(menu)) {
        out.Raw("\"");
        WriteDataAttributes(out, menu);
    } else {
        if (options.GoButtonText.empty()) {
            out.Raw(spelling.Xhtml ? kXmlChangeOpen : kChangeOpen);
            out.Raw(Handler(options, kFromChange, spelling.Chosen));
        }
        out.Raw("\"");
        out.Raw(style);
    }
    out.Raw(kSelectOpenEnd);
    out.Raw(kBreak);
    WriteOptions(out, menu.Entries, spelling);
    out.Raw(kSelectClose);
}

// The Go button; nothing for a menu without one.
void WriteGoButton(DirectWriter& out, const MenuDefinition& menu, const Spelling& spelling) {
    const MenuOptions& options = menu.Options;
    if (options.GoButtonText.empty()) {
        return;
    }
    if (InScriptFile(menu)) {
        out.Raw(kDataButtonOpen);
    } else {
        out.Raw(spelling.Xhtml ? kXmlButtonOpen : kButtonOpen);
        out.Raw(Handler(options, kFromButton, spelling.Chosen));
        out.Raw("\">");
    }
    out.Text<TextPlace::OptionText>(options.GoButtonText);
    out.Raw(kButtonClose);
}

// The select, then the Go button on the next line.
void WriteSelectElement(DirectWriter& out, const MenuDefinition& menu, const std::string& style,
                        const Spelling& spelling) {
    WriteSelect(out, menu, style, spelling);
    if (!menu.Options.GoButtonText.empty()) {
        out.Raw(kBreak);
        WriteGoButton(out, menu, spelling);
    }
}

bool IsBlankText(std::string_view url) {
    return url.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A URL as a link's href: rewritten as in an option's value, and each byte
// a URL may not hold (blanks, controls, < > [ ] ^ ` { | }, a "#" after the
// first, a "%" that starts no percent code) percent-encoded, which leads
// where a browser sends the option's value.
void AppendHref(std::string& out, std::string_view url) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    bool fragment = false;
    for (std::size_t at = 0; at < url.size(); ++at) {
        const char c = url[at];
        const auto byte = static_cast<unsigned char>(c);
        const bool percentCode = c == '%' && at + 2 < url.size() && IsHexDigit(url[at + 1]) && IsHexDigit(url[at + 2]);
        if ((kSpecialBytes[byte] & PlaceBit(TextPlace::OptionValue)) != 0) {
            out += Replacement(c, TextPlace::OptionValue);
        } else if (byte <= ' ' || byte == 0x7F || std::string_view("<>[]^`{|}").find(c) != std::string_view::npos ||
                   (c == '#' && fragment) || (c == '%' && !percentCode)) {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        } else {
            out += c;
        }
        fragment = fragment || c == '#';
    }
}

// The links for visitors without script: one per entry with a URL, labelled
// like the menu; an entry without a caption shows its URL. The chosen
// entry's link is marked as the current page when the spelling says so.
void WriteNoScriptList(std::string& out, const MenuDefinition& menu, const Spelling& spelling) {
    out += kNoScriptOpen;
    if (!menu.Options.Label.empty()) {
        out += kListLabelOpen;
        AppendEncoded(out, menu.Options.Label, TextPlace::AttributeText);
        out += '"';
    }
    out += '>';
    out += kBreak;
    for (std::size_t i = 0; i < menu.Entries.size(); ++i) {
        const MenuEntry& entry = menu.Entries[i];
        if (IsBlankText(entry.URL)) {
            continue;
        }
        out += kLinkOpen;
        AppendHref(out, entry.URL);
        if (spelling.Marked && i == spelling.Chosen) {
            out += kCurrentLink;
        }
        out += "\">";
        if (IsBlankText(entry.Item)) {
            AppendEncoded(out, entry.URL, TextPlace::AttributeText);
        } else {
            AppendEncoded(out, entry.Item, TextPlace::OptionText);
        }
        out += kLinkClose;
        out += kBreak;
    }
    out += kNoScriptClose;
}

// Whether the options need the second head function.
bool OpensNewWindows(const MenuDefinition& menu) {
    return menu.Options.Target == OpenIn::NewWindow;
}

// Whether a numeric character reference or one of XML's five entities (or,
// with `named`, any named reference) starts at `at` ("&").
bool StartsXmlReference(std::string_view text, std::size_t at, bool named) {
    const std::string_view rest = text.substr(at + 1);
    for (const std::string_view entity : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
        if (rest.starts_with(entity)) {
            return true;
        }
    }
    if (named) {
        std::size_t end = 0;
        while (end < rest.size() && ((rest[end] >= 'a' && rest[end] <= 'z') || (rest[end] >= 'A' && rest[end] <= 'Z') ||
                                     (end > 0 && rest[end] >= '0' && rest[end] <= '9'))) {
            ++end;
        }
        if (end > 0 && end < rest.size() && rest[end] == ';') {
            return true;
        }
    }
    if (!rest.starts_with("#")) {
        return false;
    }
    const bool hex = rest.size() > 1 && rest[1] == 'x';
    std::size_t end = hex ? 2 : 1;
    const std::size_t first = end;
    while (end < rest.size() && (hex ? IsHexDigit(rest[end]) : (rest[end] >= '0' && rest[end] <= '9'))) {
        ++end;
    }
    return end > first && end < rest.size() && rest[end] == ';';
}

// A text (a caption) made ready for an XHTML page: "&" that starts no
// reference XML knows (or, with `named`, no named reference) becomes
// "&amp;", ">" becomes "&gt;" (so "]]>" never stands in the text); "<" the
// text's place rewrites anyway.
std::string XmlText(std::string_view text, bool named) {
    if (text.find_first_of("&>") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '&' && !StartsXmlReference(text, at, named)) {
            out += "&amp;";
        } else if (text[at] == '>') {
            out += "&gt;";
        } else {
            out += text[at];
        }
    }
    return out;
}

// An address for an option's value in an XHTML page: "<", which an XML
// attribute value cannot hold, as its percent code (a browser sends it so).
std::string XmlAddress(std::string_view url) {
    std::string out;
    for (const char c : url) {
        if (c == '<') {
            out += "%3C";
        } else {
            out += c;
        }
    }
    return out;
}

// The menu as a page at `place` shows it: the entries' addresses for the
// page's folder, and its texts ready for XHTML.
MenuDefinition PlacedMenu(const MenuDefinition& menu, const PagePlace& place) {
    MenuDefinition placed = menu;
    for (MenuEntry& entry : placed.Entries) {
        if (place.Folder) {
            entry.URL = RebasedUrl(entry.URL, *place.Folder);
        }
        if (place.Xhtml) {
            entry.URL = XmlAddress(entry.URL);
            entry.Item = XmlText(entry.Item, place.NamedEntities);
        }
    }
    if (place.Xhtml) {
        placed.Options.GoButtonText = XmlText(placed.Options.GoButtonText, place.NamedEntities);
        // noscript has no effect in a page read as XML, where it must not
        // stand at all.
        placed.Options.NoScriptLinks = false;
    }
    return placed;
}

// The inline head script as an XHTML page holds it: without the comment
// around its lines, which XML would read as a comment.
std::string WithoutScriptComment(std::string head) {
    const std::string open = std::string(kCommentOpen) + std::string(kBreak);
    const std::string close = std::string(kCommentClose) + std::string(kBreak);
    if (const std::size_t at = head.find(open); at != std::string::npos) {
        head.erase(at, open.size());
    }
    if (const std::size_t at = head.rfind(close); at != std::string::npos) {
        head.erase(at, close.size());
    }
    return head;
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

std::string BuildScriptTag(std::string_view src, bool xhtml) {
    std::string out(kScriptSrcOpen);
    AppendEncoded(out, src, TextPlace::AttributeText);
    out += xhtml ? kXmlScriptSrcClose : kScriptSrcClose;
    return out;
}

std::string BuildHeadCode(const MenuDefinition& menu, std::string_view scriptSrc, bool xhtml) {
    if (InScriptFile(menu)) {
        return BuildScriptTag(scriptSrc, xhtml);
    }
    return xhtml ? WithoutScriptComment(BuildHeadCode(menu)) : BuildHeadCode(menu);
}

std::string BuildHeadCode(const MenuDefinition& menu) {
    if (InScriptFile(menu)) {
        return BuildScriptTag(kMenuScriptFileName);
    }
    std::string out = BuildHeadCode();
    if (OpensNewWindows(menu)) {
        std::string second;
        second.append(kOpenFunctionLine).append(kBreak).append(kOpenLine).append(kClosingBraces).append(kBreak);
        out.insert(out.size() - kCommentClose.size() - kBreak.size() - kScriptClose.size(), second);
    }
    return out;
}

std::string BuildPageHeadCode(const std::vector<MenuDefinition>& menus, std::string_view scriptSrc, bool xhtml) {
    bool inPage = menus.empty();
    bool newWindows = false;
    bool inFile = false;
    for (const MenuDefinition& menu : menus) {
        if (InScriptFile(menu)) {
            inFile = true;
        } else {
            inPage = true;
            newWindows = newWindows || OpensNewWindows(menu);
        }
    }
    std::string out;
    if (inPage) {
        MenuDefinition all;
        all.Options.Target = newWindows ? OpenIn::NewWindow : OpenIn::Parent;
        out = BuildHeadCode(all, kMenuScriptFileName, xhtml);
    }
    if (inFile) {
        if (!out.empty()) {
            out += kBreak;
        }
        out += BuildScriptTag(scriptSrc, xhtml);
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
    const StyleValues values = StyleValuesOf(style);
    if (!values.Written) {
        return {};
    }
    std::string out = " style=\"";
    if (values.Width) {
        out.append("width: ").append(*values.Width).append("; ");
    }
    if (values.Color) {
        out.append("color:").append(*values.Color).append("; ");
    }
    if (values.Background) {
        out.append("background:").append(*values.Background).append("; ");
    }
    if (values.FontWeight) {
        out.append("font-weight:").append(*values.FontWeight).append(";");
    }
    out += '"';
    return out;
}

std::string ChoiceScript(const MenuOptions& options, bool fromButton, std::size_t promptIndex) {
    return Handler(options, fromButton ? kFromButton : kFromChange, promptIndex);
}

std::string BuildSelect(const MenuDefinition& menu) {
    const std::string style = BuildStyleAttribute(menu.Style);
    std::string out;
    {
        DirectWriter writer(out, SelectCapacity(menu, style));
        WriteSelect(writer, menu, style, kHtml);
    }
    return out;
}

std::string BuildGoButton(const MenuDefinition& menu) {
    std::string out;
    {
        DirectWriter writer(out, 128 + menu.Options.GoButtonText.size() * kMostPerByte);
        WriteGoButton(writer, menu, kHtml);
    }
    return out;
}

std::string BuildNoScriptList(const MenuDefinition& menu) {
    std::string out;
    if (menu.Options.NoScriptLinks) {
        WriteNoScriptList(out, menu, kHtml);
    }
    return out;
}

std::string BuildSelectElement(const MenuDefinition& menu) {
    const std::string style = BuildStyleAttribute(menu.Style);
    std::string out;
    {
        DirectWriter writer(out, SelectCapacity(menu, style));
        WriteSelectElement(writer, menu, style, kHtml);
    }
    return out;
}

std::string BuildBodyCode(const MenuDefinition& menu) {
    std::string out = BuildSelectElement(menu);
    if (menu.Options.NoScriptLinks) {
        out += kBreak;
        WriteNoScriptList(out, menu, kHtml);
    }
    return out;
}

std::string BuildBodyCode(const MenuDefinition& menu, const PagePlace& place) {
    if (place.IsDefault()) {
        return BuildBodyCode(menu);
    }
    const MenuDefinition placed = PlacedMenu(menu, place);
    Spelling spelling;
    spelling.Xhtml = place.Xhtml;
    if (place.OwnEntry && *place.OwnEntry < menu.Entries.size()) {
        spelling.Chosen = *place.OwnEntry;
        spelling.Marked = true;
    }
    const std::string style = BuildStyleAttribute(placed.Style);
    std::string out;
    {
        DirectWriter writer(out, SelectCapacity(placed, style));
        WriteSelectElement(writer, placed, style, spelling);
    }
    if (placed.Options.NoScriptLinks) {
        out += kBreak;
        WriteNoScriptList(out, placed, spelling);
    }
    return out;
}

std::string BuildPreviewPage(const MenuDefinition& menu) {
    static constexpr std::string_view kHeadLines[] = {
        kPageOpen,      kScriptOpen,   kCommentOpen, kFunctionLine, kNavigateLine,
        kClosingBraces, kCommentClose, kScriptClose, kHeadClose,
    };
    static constexpr std::string_view kOpenLines[] = {kOpenFunctionLine, kOpenLine, kClosingBraces};
    const std::string style = BuildStyleAttribute(menu.Style);

    const std::size_t capacity = SelectCapacity(menu, style);
    std::string out;
    out.reserve(1024 + capacity + (InScriptFile(menu) ? MenuScriptText().size() : 0));
    if (InScriptFile(menu)) {
        // The preview carries the script file's text itself, so it works
        // without the file beside it.
        out.append(kPageOpen).append(kBreak).append(kInlineScriptOpen).append(kBreak);
        out += MenuScriptText();
        out.append(kScriptClose).append(kBreak).append(kHeadClose).append(kBreak);
    } else {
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
    }
    {
        DirectWriter writer(out, capacity);
        WriteSelectElement(writer, menu, style, kHtml);
    }
    if (menu.Options.NoScriptLinks) {
        out += kBreak;
        WriteNoScriptList(out, menu, kHtml);
    }
    out += kBreak;
    out += kPageClose;
    return out;
}

std::string BuildHtml5Page(const MenuDefinition& menu) {
    std::string out;
    out +=
        "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
        "<title>Untitled Document</title>\r\n";
    out += BuildHeadCode(menu);
    out += "\r\n</head>\r\n<body>\r\n";
    out += BuildBodyCode(menu);
    out += "\r\n</body>\r\n</html>\r\n";
    return out;
}

}  // namespace valtrove::core
