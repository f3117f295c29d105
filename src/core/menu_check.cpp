/*
 * Checks a menu definition by reading it and gathering messages; the menu itself is not changed.
 * CheckMenu first tests the menu-wide fields, matching trimmed texts against small CSS
 * recognisers, then loops over the entries. There, one table-driven scan of a text yields a set of
 * byte classes, and those bits decide which closer tests and messages follow. Entries with a URL
 * also pass through a hash table that finds repeats. Messages land in one ProblemList, so the
 * order of the checks is the order of the result.
 */
#include "core/menu_check.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstddef>
#include <functional>
#include <string_view>
#include <cstdint>

#include "core/code_generator.h"

namespace valtrove::core {

namespace {

// MakeCharClasses turns this set into the kBlank bit, so Scan, IsBlankByte and Trimmed all follow
// a change made here.
constexpr std::string_view kBlanks = " \t\r\n\f";

// What each byte means to the checks, looked up once per byte so a long
// menu is scanned in one pass per text.
enum CharClass : unsigned char {
    kBlank = 1,       // space, tab, CR, LF, FF
    kUrlQuoted = 2,   // ' " \ : rewritten in an option's value
    kLessThan = 4,    // < : rewritten in an option's text
    kEquals = 8,      // = : a project file cannot keep it in a caption
    kAmpersand = 16,  // & : may start a character reference
};

// Runs at compile time. The casts to unsigned char matter where char is signed: a byte such as
// 0xC3 would otherwise become a negative index. Bytes not named here keep class 0, among them all
// bytes of multi-byte UTF-8 characters.
constexpr std::array<unsigned char, 256> MakeCharClasses() {
    std::array<unsigned char, 256> classes{};
    for (const char c : kBlanks) {
        classes[static_cast<unsigned char>(c)] |= kBlank;
    }
    classes['\''] |= kUrlQuoted;
    classes['"'] |= kUrlQuoted;
    classes['\\'] |= kUrlQuoted;
    classes['<'] |= kLessThan;
    classes['='] |= kEquals;
    classes['&'] |= kAmpersand;
    return classes;
}

constexpr std::array<unsigned char, 256> kCharClasses = MakeCharClasses();

// The defaults describe an empty text: no class seen, and blank throughout.
struct TextScan {
    unsigned char Any = 0;  // classes of all bytes, or-ed
    bool AllBlank = true;
};

// Or-ing collects the classes that occur somewhere, and-ing keeps only what all bytes share. For
// "a b" the blank sets kBlank in `any`, while the letter clears it from `all`, so AllBlank is
// false. An empty text skips the loop and counts as blank, so callers treat an empty URL and one
// made of spaces alike.
TextScan Scan(std::string_view text) {
    unsigned char any = 0;
    unsigned char all = kBlank;
    for (const char c : text) {
        const unsigned char cls = kCharClasses[static_cast<unsigned char>(c)];
        any |= cls;
        all &= cls;
    }
    return TextScan{any, (all & kBlank) != 0};
}

bool IsBlankByte(char c) {
    return (kCharClasses[static_cast<unsigned char>(c)] & kBlank) != 0;
}

// The result is a view into the caller's bytes, valid only as long as they are. For a text of
// blanks the first loop runs up to `last`, the second does not start, and the view is empty.
std::string_view Trimmed(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlankByte(text[first])) {
        ++first;
    }
    while (last > first && IsBlankByte(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// Changes A to Z only, whatever the locale, so UTF-8 bytes pass through untouched.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `a` is lowered, so `b` must already be lower case: "PX" matches "px", but "px" does not
// match "PX". The sizes are compared first because std::equal reads as many characters from `b` as
// `a` has.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == y; });
}

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() && EqualsNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

// Sorted, lower case: the CSS colour keywords and system colours.
constexpr std::string_view kColorNames[] = {
    "accentcolor",
    "accentcolortext",
    "activetext",
    "aliceblue",
    "antiquewhite",
    "aqua",
    "aquamarine",
    "azure",
    "beige",
    "bisque",
    "black",
    "blanchedalmond",
    "blue",
    "blueviolet",
    "brown",
    "burlywood",
    "buttonborder",
    "buttonface",
    "buttontext",
    "cadetblue",
    "canvas",
    "canvastext",
    "chartreuse",
    "chocolate",
    "coral",
    "cornflowerblue",
    "cornsilk",
    "crimson",
    "currentcolor",
    "cyan",
    "darkblue",
    "darkcyan",
    "darkgoldenrod",
    "darkgray",
    "darkgreen",
    "darkgrey",
    "darkkhaki",
    "darkmagenta",
    "darkolivegreen",
    "darkorange",
    "darkorchid",
    "darkred",
    "darksalmon",
    "darkseagreen",
    "darkslateblue",
    "darkslategray",
    "darkslategrey",
    "darkturquoise",
    "darkviolet",
    "deeppink",
    "deepskyblue",
    "dimgray",
    "dimgrey",
    "dodgerblue",
    "field",
    "fieldtext",
    "firebrick",
    "floralwhite",
    "forestgreen",
    "fuchsia",
    "gainsboro",
    "ghostwhite",
    "gold",
    "goldenrod",
    "gray",
    "graytext",
    "green",
    "greenyellow",
    "grey",
    "highlight",
    "highlighttext",
    "honeydew",
    "hotpink",
    "indianred",
    "indigo",
    "inherit",
    "initial",
    "ivory",
    "khaki",
    "lavender",
    "lavenderblush",
    "lawngreen",
    "lemonchiffon",
    "lightblue",
    "lightcoral",
    "lightcyan",
    "lightgoldenrodyellow",
    "lightgray",
    "lightgreen",
    "lightgrey",
    "lightpink",
    "lightsalmon",
    "lightseagreen",
    "lightskyblue",
    "lightslategray",
    "lightslategrey",
    "lightsteelblue",
    "lightyellow",
    "lime",
    "limegreen",
    "linen",
    "linktext",
    "magenta",
    "mark",
    "marktext",
    "maroon",
    "mediumaquamarine",
    "mediumblue",
    "mediumorchid",
    "mediumpurple",
    "mediumseagreen",
    "mediumslateblue",
    "mediumspringgreen",
    "mediumturquoise",
    "mediumvioletred",
    "midnightblue",
    "mintcream",
    "mistyrose",
    "moccasin",
    "navajowhite",
    "navy",
    "oldlace",
    "olive",
    "olivedrab",
    "orange",
    "orangered",
    "orchid",
    "palegoldenrod",
    "palegreen",
    "paleturquoise",
    "palevioletred",
    "papayawhip",
    "peachpuff",
    "peru",
    "pink",
    "plum",
    "powderblue",
    "purple",
    "rebeccapurple",
    "red",
    "revert",
    "rosybrown",
    "royalblue",
    "saddlebrown",
    "salmon",
    "sandybrown",
    "seagreen",
    "seashell",
    "selecteditem",
    "selecteditemtext",
    "sienna",
    "silver",
    "skyblue",
    "slateblue",
    "slategray",
    "slategrey",
    "snow",
    "springgreen",
    "steelblue",
    "tan",
    "teal",
    "thistle",
    "tomato",
    "transparent",
    "turquoise",
    "unset",
    "violet",
    "visitedtext",
    "wheat",
    "white",
    "whitesmoke",
    "yellow",
    "yellowgreen",
};

// The binary search in IsColorName works only on a sorted list. A name added in the wrong place
// stops the build here instead of making lookups miss.
static_assert(std::is_sorted(std::begin(kColorNames), std::end(kColorNames)));

// The length test protects the fixed buffer below. The longest name in the list,
// lightgoldenrodyellow, has 20 characters, so longer texts than 24 cannot match; a longer name in
// the list would need both numbers raised.
bool IsColorName(std::string_view text) {
    if (text.size() > 24) {
        return false;
    }
    char lower[24];
    for (std::size_t i = 0; i < text.size(); ++i) {
        lower[i] = Lower(text[i]);
    }
    return std::binary_search(std::begin(kColorNames), std::end(kColorNames), std::string_view(lower, text.size()));
}

// rgb(...), rgba(...), hsl(...), hsla(...) with numbers, percentages,
// angles, commas, slashes and the keyword none inside.
bool IsColorFunction(std::string_view text) {
    static constexpr std::string_view kNames[] = {"rgba(", "rgb(", "hsla(", "hsl("};
    for (const std::string_view name : kNames) {
        // A matching prefix proves that `text` is not empty, which back() requires. The names
        // include the bracket, so "rgb(" does not match a text that starts with "rgba(".
        if (!StartsWithNoCase(text, name) || text.back() != ')') {
            continue;
        }
        // Takes what stands between the brackets: "rgb(1, 2, 3)" has 12 characters, less 4 for the
        // name and 1 for the closing bracket leaves the 7 of "1, 2, 3". The length cannot go below
        // zero, because the name ends in "(" and the text in ")", which are two different
        // characters.
        const std::string_view inside = Trimmed(text.substr(name.size(), text.size() - name.size() - 1));
        // At least one digit is required, so "rgb()" and "rgb(none)" are both refused.
        if (inside.empty() || !std::any_of(inside.begin(), inside.end(), IsDigit)) {
            return false;
        }
        // Characters are tested one by one, not as words, and arguments are not counted. The
        // letters are those of deg, grad, rad, turn and none; nested brackets are refused.
        return std::all_of(inside.begin(), inside.end(), [](char c) {
            return IsDigit(c) || std::string_view(" \t.,%/+-").find(c) != std::string_view::npos ||
                   std::string_view("degradturnone").find(Lower(c)) != std::string_view::npos;
        });
    }
    return false;
}

// The test for empty is needed because all_of is true for an empty range. Signs and decimal points
// are refused.
bool IsWholeNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// A CSS length or keyword as width: whole numbers (written with px),
// non-negative numbers with a unit, percentages, sizing keywords, calc().
bool IsCssWidth(std::string_view text) {
    if (IsWholeNumber(text)) {
        return true;
    }
    static constexpr std::string_view kKeywords[] = {
        "auto", "inherit", "initial", "unset", "revert", "fit-content", "max-content", "min-content",
    };
    for (const std::string_view keyword : kKeywords) {
        if (EqualsNoCase(text, keyword)) {
            return true;
        }
    }
    // Only the frame of calc() is tested; the expression inside is not parsed.
    if (StartsWithNoCase(text, "calc(") && text.back() == ')') {
        return true;
    }
    std::size_t at = 0;
    bool digits = false;
    bool point = false;
    // Reads digits with at most one decimal point and leaves the rest as the unit. "1.5em" stops
    // at offset 3 with unit "em"; "1.2.3em" stops at the second point, and ".3em" is no unit.
    while (at < text.size() && (IsDigit(text[at]) || (text[at] == '.' && !point))) {
        digits = digits || IsDigit(text[at]);
        point = point || text[at] == '.';
        ++at;
    }
    // Refuses texts such as ".px" or "-5px", where no digit came before the loop stopped.
    if (!digits) {
        return false;
    }
    static constexpr std::string_view kUnits[] = {
        "px", "em", "rem", "ex", "ch", "%", "pt", "pc", "cm", "mm", "in", "q", "vw", "vh", "vmin", "vmax",
    };
    // The unit is empty for "1.5", and an empty unit matches nothing: only whole numbers, accepted
    // at the top, may go without one.
    const std::string_view unit = text.substr(at);
    return std::any_of(std::begin(kUnits), std::end(kUnits),
                       [unit](std::string_view u) { return EqualsNoCase(unit, u); });
}

bool IsFontWeight(std::string_view text) {
    static constexpr std::string_view kKeywords[] = {
        "normal", "bold", "bolder", "lighter", "inherit", "initial", "unset", "revert",
    };
    for (const std::string_view keyword : kKeywords) {
        if (EqualsNoCase(text, keyword)) {
            return true;
        }
    }
    // Allowing at most three digits keeps the value under 1000, so stoi below can neither throw
    // nor overflow.
    if (!IsWholeNumber(text) || text.size() > 3) {
        return false;
    }
    const int value = std::stoi(std::string(text));
    // Any whole number in the range passes, not just the hundreds: 450 is accepted, while "050"
    // reads as 50 and is refused.
    return value >= 100 && value <= 900;
}

// Returns the matching scheme in lower case from the list, not the text as typed, so "
// JavaScript:go()" gives "javascript:". The view refers to a string literal and stays valid after
// `url` is gone. Empty means that none matched.
std::string_view ScriptScheme(std::string_view url) {
    std::size_t first = 0;
    while (first < url.size() && IsBlankByte(url[first])) {
        ++first;
    }
    const std::string_view start = url.substr(first);
    for (const std::string_view scheme : {"javascript:", "vbscript:", "data:"}) {
        if (StartsWithNoCase(start, scheme)) {
            return scheme;
        }
    }
    return {};
}

bool IsAsciiAlnum(char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z');
}

// The first character reference written in `text` ("&#39;", "&#x27;",
// "&amp;"), or nothing. The generator writes "&" as "&amp;", so a browser
// takes such a text as typed, not as the character it names.
std::string_view CharacterReference(std::string_view text) {
    // Tries each ampersand in turn. For "&#x27;" the name starts at offset 3 and ends at 5, where
    // the semicolon stands, so all 6 characters are returned.
    for (std::size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
        std::size_t at = amp + 1;
        bool numeric = false;
        bool hex = false;
        if (at < text.size() && text[at] == '#') {
            numeric = true;
            ++at;
            if (at < text.size() && Lower(text[at]) == 'x') {
                hex = true;
                ++at;
            }
        }
        const std::size_t nameStart = at;
        while (at < text.size() &&
               (numeric ? (hex ? IsHexDigit(text[at]) : IsDigit(text[at])) : IsAsciiAlnum(text[at]))) {
            ++at;
        }
        // The closing semicolon is required, so the ampersand in "?a=1&b=2" is not taken for a
        // reference. At least one name character must come before it, and the limit of 32 keeps
        // the returned text, which goes into a message, short.
        if (at > nameStart && at < text.size() && text[at] == ';' && at - amp <= 32) {
            return text.substr(amp, at + 1 - amp);
        }
    }
    return {};
}

// Mixes the two hashes unevenly, so swapping caption and URL generally gives another value.
// Different entries may still share a hash; FindOrAdd settles that by comparing the texts.
std::size_t EntryHash(const MenuEntry& entry) {
    const std::size_t a = std::hash<std::string_view>{}(entry.Item);
    const std::size_t b = std::hash<std::string_view>{}(entry.URL);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

// Remembers entries by caption and URL in one flat open-addressed table:
// no allocation per entry, so a long menu is checked within a keystroke.
class EntrySet {
public:
    // Makes the table a power of two with at least twice as many slots as entries: 100 entries
    // double 16 up to 256. Both properties are needed by FindOrAdd, which masks instead of
    // dividing and relies on free slots to stop.
    explicit EntrySet(const std::vector<MenuEntry>& entries) : entries_(entries) {
        std::size_t size = 16;
        while (size < entries.size() * 2) {
            size *= 2;
        }
        slots_.assign(size, 0);
    }

    // The index of an earlier entry equal to entries[index], or -1 after
    // remembering this one.
    int FindOrAdd(std::size_t index) {
        const MenuEntry& entry = entries_[index];
        const std::size_t mask = slots_.size() - 1;
        // Starts at the hashed slot and moves on by one, wrapping at the end of the table. The
        // loop has no limit of its own; it ends because, with each index offered once, at least
        // half the slots stay free.
        for (std::size_t slot = EntryHash(entry) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t held = slots_[slot];
            if (held == 0) {
                // Stores the index plus one, since 0 marks a free slot: entry 0 is held as 1.
                slots_[slot] = static_cast<std::uint32_t>(index + 1);
                return -1;
            }
            const MenuEntry& other = entries_[held - 1];
            // A repeat is not stored, so a third copy is also reported against the first.
            if (other.Item == entry.Item && other.URL == entry.URL) {
                return static_cast<int>(held - 1);
            }
        }
    }

private:
    // Held by reference, so the vector must outlive the set and stay unchanged while the set is
    // used.
    const std::vector<MenuEntry>& entries_;
    std::vector<std::uint32_t> slots_;
};

// A message quotes at most this many characters of a text, then an
// ellipsis: a message quoting megabytes would be laid out wherever it shows.
constexpr std::size_t kQuotedChars = 100;
constexpr std::string_view kEllipsis = "\u2026";

// The first kQuotedChars characters (UTF-8) of `text`.
std::string_view Beginning(std::string_view text) {
    // Each round takes one byte and then the continuation bytes after it, those of the form
    // 10xxxxxx. "é" is C3 A9: C3 is counted, A9 is taken along, so a cut never separates them.
    std::size_t end = 0;
    for (std::size_t chars = 0; chars < kQuotedChars && end < text.size(); ++chars) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return text.substr(0, end);
}

// `text` as written into `place`, cut as above.
std::string Excerpt(std::string_view text, TextPlace place) {
    // Cutting comes before encoding, so the cut cannot fall inside a replacement such as "&lt;",
    // and a huge text is not encoded in full. The result may therefore be longer than
    // kQuotedChars.
    const std::string_view beginning = Beginning(text);
    std::string out = Encoded(beginning, place);
    if (beginning.size() < text.size()) {
        out += kEllipsis;
    }
    return out;
}

// The beginning of `text` as it is, cut as above.
std::string Excerpt(std::string_view text) {
    const std::string_view beginning = Beginning(text);
    std::string out(beginning);
    if (beginning.size() < text.size()) {
        out += kEllipsis;
    }
    return out;
}

// Quotes inside `text` are left as they are; the result is meant for messages, not for markup.
std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

class ProblemList {
public:
    void Add(int entry, MenuField field, std::string message, ProblemLevel level = ProblemLevel::Warning) {
        problems_.push_back(MenuProblem{entry, field, std::move(message), level});
    }
    // Moves the list out, so call it last.
    std::vector<MenuProblem> Take() { return std::move(problems_); }

private:
    std::vector<MenuProblem> problems_;
};

// Stays silent for a colour that is switched off or blank. The test uses the trimmed text, but the
// message quotes it as typed.
void CheckColor(ProblemList& problems, bool enabled, const std::string& text, MenuField field, std::string_view label) {
    // Browsers ignore the property.
    const std::string_view trimmed = Trimmed(text);
    if (!enabled || trimmed.empty() || IsCssColor(trimmed)) {
        return;
    }
    problems.Add(-1, field,
                 "Browsers do not read " + Quoted(Excerpt(text)) + " as a " + std::string(label) +
                     ": use a colour name such as red, #RRGGBB, or rgb(), rgba(), hsl() or "
                     "hsla().");
}

}  // namespace

bool IsCssColor(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) {
        return false;
    }
    if (text.front() == '#') {
        const std::string_view digits = text.substr(1);
        const std::size_t n = digits.size();
        // The length alone tells the forms apart: "#1E90FF" has 6 digits and passes, "#12345" has
        // 5 and fails.
        return (n == 3 || n == 4 || n == 6 || n == 8) && std::all_of(digits.begin(), digits.end(), IsHexDigit);
    }
    return IsColorName(text) || IsColorFunction(text);
}

// Messages are built as strings of their own, so the result does not depend on `menu` staying
// alive. The fields of the menu itself are reported with entry -1.
std::vector<MenuProblem> CheckMenu(const MenuDefinition& menu) {
    ProblemList problems;
    const MenuStyle& style = menu.Style;

    if (menu.MenuName.find_first_of("\"<") != std::string::npos) {
        problems.Add(-1, MenuField::MenuName,
                     "The menu name will be written as " + Quoted(Excerpt(menu.MenuName, TextPlace::AttributeText)) +
                         ": use only letters, digits and underscores in a name.",
                     ProblemLevel::Note);
    }
    CheckColor(problems, style.ColorEnabled, style.Color, MenuField::Color, "text colour");
    CheckColor(problems, style.BackgroundEnabled, style.Background, MenuField::Background, "background colour");
    const std::string_view width = Trimmed(style.Width);
    // Unlike a blank colour or font weight, a blank width is reported, with a message of its own.
    if (width.empty()) {
        problems.Add(-1, MenuField::Width,
                     "The width is empty, so the menu gets an empty width property: enter 0 "
                     "for no width, or a width such as 200.");
    } else if (!IsCssWidth(width)) {
        problems.Add(-1, MenuField::Width,
                     "Browsers do not read " + Quoted(Excerpt(style.Width)) +
                         " as a width: enter a whole number of pixels such as 200, or a "
                         "length such as 12em or 50%.");
    }
    const std::string_view fontWeight = Trimmed(style.FontWeight);
    // Empty text and kNoFontWeight must be let through here, as IsFontWeight refuses an empty
    // text.
    if (!fontWeight.empty() && fontWeight != kNoFontWeight && !IsFontWeight(fontWeight)) {
        problems.Add(-1, MenuField::FontWeight,
                     "Browsers do not read " + Quoted(Excerpt(style.FontWeight)) +
                         " as a font weight: choose normal, bold, bolder, lighter or a number "
                         "from 100 to 900.");
    }
    const MenuOptions& options = menu.Options;
    if (options.Label.empty()) {
        problems.Add(-1, MenuField::Label,
                     "The menu has no label, so screen readers announce it without a name: type "
                     "a label such as Go to page.",
                     ProblemLevel::Note);
    }
    // The new-window case is tested first because it deserves the higher level; a menu gets one of
    // these two messages at most.
    if (options.GoButtonText.empty() && options.Target == OpenIn::NewWindow) {
        problems.Add(-1, MenuField::GoButtonText,
                     "The menu opens a new window as soon as an entry is chosen, so every arrow key "
                     "a keyboard user presses to move through the list opens one: type a caption for "
                     "a Go button to let them choose first.");
    } else if (options.GoButtonText.empty()) {
        problems.Add(-1, MenuField::GoButtonText,
                     "The menu opens a page as soon as an entry is chosen, also while a keyboard "
                     "user moves through the list: type a caption for a Go button to let them "
                     "choose first.",
                     ProblemLevel::Note);
    }

    // Built once, before the loop, because it sizes its table from the full list.
    EntrySet seen(menu.Entries);
    for (std::size_t i = 0; i < menu.Entries.size(); ++i) {
        const MenuEntry& entry = menu.Entries[i];
        const int index = static_cast<int>(i);
        // The checks below test bits of these two results instead of searching the texts again.
        const TextScan url = Scan(entry.URL);
        const TextScan item = Scan(entry.Item);
        const bool hasUrl = !url.AllBlank;

        // An entry that has neither URL nor caption passes without this message.
        if (hasUrl && item.AllBlank) {
            problems.Add(index, MenuField::Item,
                         "This entry leads somewhere but shows an empty line in the menu: type "
                         "a caption.");
        }
        if ((item.Any & kLessThan) != 0) {
            problems.Add(index, MenuField::Item,
                         "The caption will be written as " + Quoted(Excerpt(entry.Item, TextPlace::OptionText)) +
                             " so that it shows as typed: type &lt; for < to keep the project "
                             "and the page alike.",
                         ProblemLevel::Note);
        }
        // EntryToLine joins caption and URL with "=", and EntryFromLine splits at the first one.
        // Caption "a=b" with URL "u" would become "a=b=u" and read back as caption "a" and URL
        // "b=u".
        if ((item.Any & kEquals) != 0) {
            problems.Add(index, MenuField::Item,
                         "A project file cannot keep \"=\" in a caption, so the menu cannot be "
                         "saved: type &#61; instead, which shows the same character in the page.",
                         ProblemLevel::Error);
        }
        if (hasUrl) {
            // Entries without a URL are often repeated on purpose, as separators.
            const int first = seen.FindOrAdd(i);
            if (first >= 0) {
                // Indexes start at 0 but the message counts from 1, so index 0 is shown as entry
                // 1.
                problems.Add(index, MenuField::Item,
                             "This entry repeats entry " + std::to_string(first + 1) +
                                 " (same caption and URL): delete one of them.");
            }
        }
        const std::string_view scheme = ScriptScheme(entry.URL);
        if (!scheme.empty()) {
            problems.Add(index, MenuField::URL,
                         "A URL starting with " + std::string(scheme) +
                             " runs code or opens raw data instead of a page: enter the "
                             "address of a page.",
                         ProblemLevel::Error);
        }
        // Blanks at either end count too, and so does a URL made only of blanks; an empty URL does
        // not.
        if ((url.Any & kBlank) != 0) {
            problems.Add(index, MenuField::URL,
                         "The URL contains blanks, which browsers may cut or reject: write "
                         "each space inside the address as %20 and remove the others.");
        }
        if ((url.Any & kAmpersand) != 0) {
            // The bit only says that an ampersand occurs. Ordinary query strings have one too, so
            // the slower search decides whether to report it.
            if (const std::string_view reference = CharacterReference(entry.URL); !reference.empty()) {
                problems.Add(index, MenuField::URL,
                             "The URL contains " + Quoted(reference) +
                                 ", which the page sends as typed, not as the character it "
                                 "stands for: type the character itself.");
            }
        }
        if ((url.Any & kUrlQuoted) != 0) {
            problems.Add(index, MenuField::URL,
                         "The URL will be written as " + Excerpt(entry.URL, TextPlace::OptionValue) +
                             ": type it that way to keep the project and the page alike.",
                         ProblemLevel::Note);
        }
    }
    return problems.Take();
}

}  // namespace valtrove::core
