/*
 * Works out, for one page of a site, what a menu's code has to be fitted to: the folder its
 * relative addresses resolve against, the script file's address, the page's own entry, XHTML
 * spelling, or the reason the code cannot go in. PlaceInSite drives it: it classifies the page,
 * reads its base address, turns that into a folder, and has the results for that folder worked out
 * afresh or fetched from a PlaceCache. The cache's map, guarded by its mutex, is what calls on
 * several threads share.
 */
#include "core/page_place.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "core/html_scan.h"
#include "core/menu_script.h"
#include "core/page_menu.h"
#include "core/site_address.h"

namespace valtrove::core {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

// Backslashes count as slashes, as browsers read them in http addresses, so "\\host/x" is taken
// like "//host/x".
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && html::IsHtmlBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && html::IsHtmlBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether a start tag named `lowerName` may start somewhere in the page: a
// page without these bytes has no such element, and needs no walk. Pages
// hold many tags and few of these, so the page is searched sixteen bytes at
// a time for "<" followed by the name's first letter in either case.
bool MayHoldTag(std::string_view page, std::string_view lowerName) {
    // Only the name's first bytes are compared, so "<basefont" passes for "base" too. A true
    // result means the page is worth walking, not that the element is there.
    const auto isTag = [page, lowerName](std::size_t at) {
        return page[at] == '<' && html::SameName(page.substr(at + 1, lowerName.size()), lowerName);
    };
    std::size_t at = 0;
#if defined(__GNUC__)
    using Bytes = unsigned char __attribute__((vector_size(16)));
    using Words = std::uint64_t __attribute__((vector_size(16)));
    const auto letter = static_cast<unsigned char>(lowerName.front());
    // The second load starts one byte later, so a round reads 17 bytes, and the bound keeps both
    // loads inside the page. In a page of 40 bytes rounds start at 0 and 16, and the byte loop
    // below takes 32 to 39.
    for (; at + 17 <= page.size(); at += 16) {
        Bytes here;
        Bytes next;
        std::memcpy(&here, page.data() + at, sizeof here);
        std::memcpy(&next, page.data() + at + 1, sizeof next);
        // Setting bit 0x20 turns an ASCII capital into its small letter ('B', 0x42, becomes 'b',
        // 0x62), so lowerName must begin with a small letter. The sixteen byte results are viewed
        // as two words to test them all at once; isTag then settles which position is a real
        // match.
        const Words found = reinterpret_cast<Words>((here == '<') & ((next | 0x20) == letter));
        if ((found[0] | found[1]) != 0) {
            for (std::size_t k = 0; k < 16; ++k) {
                if (isTag(at + k)) {
                    return true;
                }
            }
        }
    }
#endif
    for (; at < page.size(); ++at) {
        if (isTag(at)) {
            return true;
        }
    }
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Two hex digits must follow the percent sign: "a%20b" becomes "a b", while "50%" and
        // "%zz" are copied as they stand.
        if (text[at] == '%' && at + 2 < text.size() && HexValue(text[at + 1]) >= 0 && HexValue(text[at + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[at + 1]) * 16 + HexValue(text[at + 2]));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

// Whether a base address leads to another host: it has a scheme, or starts
// with two slashes.
bool NamesAnotherHost(std::string_view href) {
    // The address must not be empty, since its first character is read below without a check;
    // PlaceInSite tests for that before calling.
    if (href.size() >= 2 && IsSeparator(href[0]) && IsSeparator(href[1])) {
        return true;
    }
    return !IsSeparator(href[0]) && !IsRelativePath(href) && href[0] != '#' && href[0] != '?';
}

// The folder a base address's path names, starting from `from`: the path
// without its last segment, unless that is "." or ".." or empty.
fs::path BaseFolder(const fs::path& from, std::string_view path) {
    // The query and fragment are cut off first, because a slash inside them does not divide
    // folders.
    path = path.substr(0, path.find_first_of("?#"));
    fs::path folder = from;
    std::size_t start = 0;
    // The loop runs one step past the last character, so the end closes the final segment as a
    // separator would. From "site/a", the path "../b/c.html" adds ".." and "b", stops at "c.html"
    // and normalises to "site/b".
    for (std::size_t at = 0; at <= path.size(); ++at) {
        if (at < path.size() && !IsSeparator(path[at])) {
            continue;
        }
        const std::string segment = PercentDecoded(path.substr(start, at - start));
        const bool last = at == path.size();
        start = at + 1;
        if (last && segment != "." && segment != "..") {
            break;  // a file's name, or nothing after the last "/"
        }
        // Doubled separators give empty segments, which add nothing.
        if (!segment.empty()) {
            folder /= segment;
        }
    }
    return folder.lexically_normal();
}

fs::path FolderOf(const fs::path& page) {
    const fs::path folder = page.parent_path();
    // A bare file name has no parent path, so "." stands in as the folder to build on.
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

struct PlaceCache::Known {
    std::mutex Mutex;
    std::map<std::string, Folder> Folders;
};

PlaceCache::PlaceCache() : known_(std::make_unique<Known>()) {
}
PlaceCache::~PlaceCache() = default;

PlaceCache::Folder PlaceCache::Work(const fs::path& addresses, const std::optional<fs::path>& root,
                                    const fs::path& scriptFolder) {
    Folder folder;
    if (root) {
        SiteFolder fromRoot = FolderFromRoot(*root, addresses);
        if (!fromRoot.IsRoot()) {
            folder.FromRoot = std::move(fromRoot);
        }
    }
    folder.ScriptSrc = ScriptSrc(addresses, scriptFolder);
    return folder;
}

PlaceCache::Folder PlaceCache::Find(const fs::path& addresses, const std::optional<fs::path>& root,
                                    const fs::path& scriptFolder) {
    std::string key = addresses.native();
    key += '\0';
    // The slash added to a root tells an empty root path from no root at all. The zero bytes keep
    // neighbouring parts apart, so "a" with "bc" and "ab" with "c" give different keys.
    key += root ? root->native() + "/" : std::string();
    key += '\0';
    key += scriptFolder.native();
    {
        const std::lock_guard lock(known_->Mutex);
        if (const auto found = known_->Folders.find(key); found != known_->Folders.end()) {
            return found->second;
        }
    }
    // The lock is not held while the folder is worked out, so a slow lookup does not hold up other
    // threads. Two threads may do the same work at once; try_emplace keeps the entry that arrived
    // first and both return that one.
    Folder folder = Work(addresses, root, scriptFolder);
    const std::lock_guard lock(known_->Mutex);
    return known_->Folders.try_emplace(std::move(key), std::move(folder)).first->second;
}

bool IsXhtmlPage(std::string_view page, const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) {
        c = html::Lower(c);
    }
    if (extension == ".xhtml") {
        return true;
    }
    const std::string_view text = Trimmed(page.substr(html::ByteOrderMarkSize(page)));
    // The blank after "<?xml" matters: "<?xml-stylesheet" starts with the same bytes but is not an
    // XML declaration.
    if (text.starts_with("<?xml") && text.size() > 5 && html::IsHtmlBlank(text[5])) {
        return true;
    }
    const std::optional<html::Tag> first = html::NextTag(page, 0);
    // Only the page's first tag is considered, so an xmlns on an inner element, such as embedded
    // SVG, does not make the page XHTML.
    if (!first || first->IsEnd || !html::SameName(first->Name, "html")) {
        return false;
    }
    const auto value = html::AttributeValue(page, *first, "xmlns");
    return value && Trimmed(page.substr(value->first, value->second - value->first)) == kXhtmlNamespace;
}

bool DeclaresPublicDoctype(std::string_view page) {
    // The declaration comes before the first tag, after comments and the XML
    // declaration at most.
    const std::optional<html::Tag> first = html::NextTag(page, 0);
    const std::string_view prolog = page.substr(0, first ? first->Start : page.size());
    // Comments also start with "<!", so each hit is checked for the word that follows, and the
    // search goes on past those that are something else.
    for (std::size_t at = prolog.find("<!"); at != std::string_view::npos; at = prolog.find("<!", at + 2)) {
        if (!html::SameName(prolog.substr(at + 2, 7), "doctype")) {
            continue;
        }
        // Without a closing ">" the length is clipped to the rest of the prolog.
        const std::string_view declaration = prolog.substr(at, prolog.find('>', at) - at);
        for (std::size_t word = 0; word + 6 <= declaration.size(); ++word) {
            if (html::SameName(declaration.substr(word, 6), "public")) {
                return true;
            }
        }
    }
    return false;
}

std::optional<std::string> BaseHref(std::string_view page) {
    if (!MayHoldTag(page, "base")) {
        return std::nullopt;
    }
    for (std::optional<html::Tag> tag = html::NextTag(page, 0); tag; tag = html::NextTag(page, tag->Next)) {
        if (tag->IsEnd || !html::SameName(tag->Name, "base")) {
            continue;
        }
        if (const auto value = html::AttributeValue(page, *tag, "href")) {
            std::string href(Trimmed(page.substr(value->first, value->second - value->first)));
            // Searching on from just after the kept "&" decodes each reference once: "&amp;amp;"
            // becomes "&amp;", not "&".
            for (std::size_t at = href.find("&amp;"); at != std::string::npos; at = href.find("&amp;", at + 1)) {
                href.erase(at + 1, 4);
            }
            return href;
        }
        if (tag->Next == html::kEnd) {
            break;
        }
    }
    return std::nullopt;
}

CodePlace PlaceInSite(const MenuDefinition& menu, std::string_view page, const fs::path& pagePath,
                      const std::optional<fs::path>& root, const fs::path& scriptFolder, PlaceCache* cache) {
    CodePlace placed;
    placed.Place.Xhtml = IsXhtmlPage(page, pagePath);
    placed.Place.NamedEntities = placed.Place.Xhtml && DeclaresPublicDoctype(page);
    const fs::path pageFolder = FolderOf(pagePath);
    // The folder the page's relative addresses resolve against.
    fs::path addresses = pageFolder;
    // Without a root the entries' addresses cannot be rewritten for a folder, so they stay as
    // typed whatever the base says.
    bool asTyped = !root;
    std::string refusal;
    // An empty base address is treated like none, which also meets the precondition of the checks
    // on its first character.
    if (const std::optional<std::string> base = BaseHref(page); base && !base->empty()) {
        const std::string quoted = "\"" + *base + "\"";
        if (NamesAnotherHost(*base)) {
            // Such a base points at the site's root: the addresses stay as
            // typed, but the script file would come from that host.
            asTyped = true;
            refusal = "its base address " + quoted +
                      " names another host, from which a browser would load the menu's script file; "
                      "the menu with its script in the page works there";
        } else if (IsSeparator((*base)[0])) {
            if (root) {
                // The leading slash is dropped because the path is added to the root: with root
                // "site", "/docs/index.html" gives "site/docs".
                addresses = BaseFolder(*root, std::string_view(*base).substr(1));
            } else {
                refusal = "its base address " + quoted + " starts at the site's root, which is not known here";
            }
        } else if ((*base)[0] != '#' && (*base)[0] != '?') {
            addresses = BaseFolder(pageFolder, *base);
        }
    }
    // Either way the result is this call's own copy, so moving its members out below leaves the
    // cached entry intact.
    PlaceCache::Folder folder =
        cache != nullptr ? cache->Find(addresses, root, scriptFolder) : PlaceCache::Work(addresses, root, scriptFolder);
    if (!asTyped) {
        placed.Place.Folder = std::move(folder.FromRoot);
    }
    if (menu.Options.MarkCurrent && !pagePath.empty()) {
        // The own entry is looked up from the page's real location, not from the folder its base
        // address names.
        placed.Place.OwnEntry = OwnEntryOf(MenuInUtf8(menu).Entries, root ? *root : pageFolder, pagePath);
    }
    placed.ScriptSrc = std::move(folder.ScriptSrc);
    // A refusal concerns only loading the script file, so a menu that does not need the file drops
    // it.
    if (NeedsScriptFile(menu)) {
        placed.Refusal = std::move(refusal);
    }
    return placed;
}

}  // namespace valtrove::core
