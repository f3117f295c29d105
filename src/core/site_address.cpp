/*
 * Rewrites site-root addresses for pages in other folders and finds the entry that points at a
 * given page. Paths on disk are normalised and reduced to name lists, while an address is trimmed,
 * checked for being relative and cut into segments with dot segments resolved. Rebasing lays
 * folder and target out as two lists from a shared starting folder, drops the common front, climbs
 * the rest and descends to the target. Finding the entry compares the same resolved segments with
 * the page's names. It works on text alone, apart from asking for the current folder to make paths
 * absolute.
 */
#include "core/site_address.h"

#include <algorithm>

namespace valtrove::core {

namespace {

namespace fs = std::filesystem;

// The blanks and controls a browser drops at both ends of an address.
bool IsEdgeByte(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // at either end would be trimmed away.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimmedAddress(std::string_view url) {
    while (!url.empty() && IsEdgeByte(url.front())) {
        url.remove_prefix(1);
    }
    while (!url.empty() && IsEdgeByte(url.back())) {
        url.remove_suffix(1);
    }
    return url;
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Whether the address starts with a scheme ("http:", "mailto:", "c:").
bool HasScheme(std::string_view url) {
    if (url.empty() || !IsAlpha(url[0])) {
        return false;
    }
    for (std::size_t at = 1; at < url.size(); ++at) {
        const char c = url[at];
        if (c == ':') {
            return true;
        }
        // A character that no scheme may hold ends the search, so the colon in "a/b:c" does not
        // count.
        if (!(IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) {
            return false;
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

// Decodes one level: "%41" gives "A" (4 * 16 + 1 = 65) and "%252e" gives "%2e". A "%" without two
// hex digits after it stays as typed.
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

bool IsSingleDot(std::string_view segment) {
    const std::string decoded = PercentDecoded(segment);
    // A three-byte segment that decodes to "." can only be "%2e" or "%2E".
    return decoded == "." && (segment == "." || segment.size() == 3);
}

// Accepts the mixed spellings too, such as ".%2e"; six bytes is the length of "%2e%2e", the
// longest one.
bool IsDoubleDot(std::string_view segment) {
    return PercentDecoded(segment) == ".." && segment.size() <= 6 &&
           segment.find_first_not_of(".%2eE") == std::string_view::npos;
}

// A path resolved against the root: Up steps above it, then the segments
// (as typed); Folder when it names a folder (a trailing "/", "." or "..").
struct ResolvedPath {
    std::size_t Up = 0;
    // Views into the text given to Resolved, as Rest is, so that text must outlive this struct.
    std::vector<std::string_view> Segments;
    bool Folder = false;
    std::string_view Rest;  // the query and fragment, as typed
};

// The path of `url` (a relative path, or a root-relative one without its
// "/") resolved against the root.
ResolvedPath Resolved(std::string_view url) {
    ResolvedPath resolved;
    // The query and fragment are cut off first, so a "/" or ".." inside them is not taken for part
    // of the path.
    const std::size_t rest = url.find_first_of("?#");
    const std::string_view path = url.substr(0, rest);
    resolved.Rest = rest == std::string_view::npos ? std::string_view() : url.substr(rest);
    std::size_t start = 0;
    // Runs one step past the end so that the last segment is closed like the others. For
    // "a/../../b/", "a" is added, the first ".." removes it, the second makes Up 1, "b" is added
    // and the empty last segment sets Folder.
    for (std::size_t at = 0; at <= path.size(); ++at) {
        if (at < path.size() && !IsSeparator(path[at])) {
            continue;
        }
        const std::string_view segment = path.substr(start, at - start);
        const bool last = at == path.size();
        start = at + 1;
        if (IsSingleDot(segment)) {
            resolved.Folder = last;
        } else if (IsDoubleDot(segment)) {
            if (resolved.Segments.empty()) {
                ++resolved.Up;
            } else {
                resolved.Segments.pop_back();
            }
            resolved.Folder = last;
        } else if (last && segment.empty()) {
            resolved.Folder = true;  // a trailing "/", or no path at all
        } else {
            // An empty segment in the middle is kept: "a//b" has three segments.
            resolved.Segments.push_back(segment);
        }
    }
    return resolved;
}

// "%", "/", "?", "#" and ":" are left out, so a folder name holding one cannot be read as an
// escape, a separator, a query, a fragment or a scheme.
bool KeepsInSegment(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~!$'()*+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

// A folder name as a segment of an address.
std::string NameAsSegment(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (KeepsInSegment(byte)) {
            out += c;
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
    return out;
}

// One folder or file on the way from the folder above both ends, as the
// comparison reads it (none: a name not known, which equals nothing) and
// as it is written.
struct Step {
    std::optional<std::string> Name;
    std::string Written;
};

fs::path WithoutTrailingSeparator(fs::path path) {
    // A path ending in a separator has an empty file name. The second test leaves a bare root such
    // as "/" as it is.
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

std::vector<std::string> Components(const fs::path& path) {
    std::vector<std::string> names;
    for (const fs::path& part : path) {
        // The root "/" and the "." that stands for two equal paths are dropped; ".." stays, for
        // the callers to interpret.
        const std::string name = part.string();
        if (!name.empty() && name != "." && name != "/") {
            names.push_back(name);
        }
    }
    return names;
}

fs::path Normal(const fs::path& path) {
    return WithoutTrailingSeparator(fs::absolute(path).lexically_normal());
}

}  // namespace

SiteFolder FolderFromRoot(const fs::path& root, const fs::path& folder) {
    const fs::path from = Normal(root);
    SiteFolder site;
    for (const std::string& name : Components(Normal(folder).lexically_relative(from))) {
        if (name == ".." && site.Names.empty()) {
            ++site.Up;
        } else if (name == "..") {
            site.Names.pop_back();
        } else {
            site.Names.push_back(name);
        }
    }
    // With root /srv/www/site and folder /srv/other the relative path is "../../other", so Up is
    // 2, Names is "other" and RootTail is "www", "site".
    const std::vector<std::string> rootNames = Components(from);
    const std::size_t known = std::min(site.Up, rootNames.size());
    site.RootTail.assign(rootNames.end() - static_cast<std::ptrdiff_t>(known), rootNames.end());
    return site;
}

bool IsRelativePath(std::string_view url) {
    url = TrimmedAddress(url);
    return !url.empty() && !HasScheme(url) && !IsSeparator(url[0]) && url[0] != '#' && url[0] != '?';
}

// For folder docs/api, "docs/img/a.png" shares "docs", climbs once out of "api" and becomes
// "../img/a.png".
std::string RebasedUrl(std::string_view url, const SiteFolder& folder) {
    if (folder.IsRoot() || !IsRelativePath(url)) {
        return std::string(url);
    }
    const ResolvedPath target = Resolved(TrimmedAddress(url));
    // Both ends from the folder `above` steps above the root.
    const std::size_t above = std::max(folder.Up, target.Up);
    const auto rootName = [&folder, above](std::size_t index) -> std::optional<std::string> {
        // The index-th folder below the one `above` steps above the root.
        const std::size_t fromEnd = above - index;
        // The address climbs further than the folder does, so this name was not recorded. It still
        // counts as one level to climb.
        if (fromEnd > folder.RootTail.size()) {
            return std::nullopt;
        }
        return folder.RootTail[folder.RootTail.size() - fromEnd];
    };
    std::vector<std::optional<std::string>> from;
    for (std::size_t i = 0; i < above - folder.Up; ++i) {
        from.push_back(rootName(i));
    }
    from.insert(from.end(), folder.Names.begin(), folder.Names.end());
    std::vector<Step> to;
    for (std::size_t i = 0; i < above - target.Up; ++i) {
        std::optional<std::string> name = rootName(i);
        std::string written = name ? NameAsSegment(*name) : std::string();
        to.push_back({std::move(name), std::move(written)});
    }
    for (const std::string_view segment : target.Segments) {
        to.push_back({PercentDecoded(segment), std::string(segment)});
    }

    // A file's own name is never a folder on the way.
    const std::size_t shared = target.Folder || to.empty() ? to.size() : to.size() - 1;
    std::size_t common = 0;
    // An unknown name ends the common part, even against another unknown one.
    while (common < from.size() && common < shared && from[common] && to[common].Name &&
           *from[common] == *to[common].Name) {
        ++common;
    }
    std::string out;
    for (std::size_t i = common; i < from.size(); ++i) {
        out += "../";
    }
    const bool climbs = !out.empty();
    for (std::size_t i = common; i < to.size(); ++i) {
        if (i > common) {
            out += '/';
        }
        out += to[i].Written;
    }
    // When the whole target is shared, the text is empty or already ends in "../", so no slash is
    // added.
    if (target.Folder && common < to.size()) {
        out += '/';
    }
    // The target is the page's own folder; an empty address would name the page itself instead.
    if (out.empty()) {
        out = "./";
    } else if (!climbs) {
        // A first segment that reads as a scheme or as a root ("a:b", or
        // nothing before a "/") gets "./" before it.
        const std::string_view first = std::string_view(out).substr(0, out.find('/'));
        if (first.empty() || first.find(':') != std::string_view::npos) {
            out.insert(0, "./");
        }
    }
    out.append(target.Rest);
    return out;
}

std::optional<std::size_t> OwnEntryOf(const std::vector<MenuEntry>& entries,
                                      const std::vector<std::string>& pageFromRoot) {
    if (pageFromRoot.empty()) {
        return std::nullopt;
    }
    const std::string& file = pageFromRoot.back();
    const bool isIndex = file == "index.html" || file == "index.htm";
    std::optional<std::size_t> withRest;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string_view url = TrimmedAddress(entries[i].URL);
        if (url.size() >= 1 && IsSeparator(url[0]) && !(url.size() >= 2 && IsSeparator(url[1]))) {
            // "/" alone becomes an empty path, which resolves to the root folder and so can match
            // its index page.
            url.remove_prefix(1);  // from the root
        } else if (!IsRelativePath(url)) {
            continue;
        }
        const ResolvedPath target = Resolved(url);
        if (target.Up != 0) {
            continue;
        }
        std::size_t wanted = pageFromRoot.size();  // the names to compare
        if (target.Folder) {
            if (!isIndex) {
                continue;
            }
            // The index file's name is not in the address: for docs/index.html, "docs/" has one
            // segment to compare, not two.
            --wanted;
        }
        // The count is tested first because std::equal reads as many page names as there are
        // segments.
        if (target.Segments.size() != wanted ||
            !std::equal(
                target.Segments.begin(), target.Segments.end(), pageFromRoot.begin(),
                [](std::string_view segment, const std::string& name) { return PercentDecoded(segment) == name; })) {
            continue;
        }
        // An exact address ends the search at once, while one with a query or fragment is only
        // remembered: "a.html#x" followed by "a.html" gives the second.
        if (target.Rest.empty()) {
            return i;
        }
        if (!withRest) {
            withRest = i;
        }
    }
    return withRest;
}

std::optional<std::size_t> OwnEntryOf(const std::vector<MenuEntry>& entries, const fs::path& root,
                                      const fs::path& page) {
    const std::vector<std::string> names = Components(Normal(page).lexically_relative(Normal(root)));
    // An empty list means the page path is the root itself, and a leading ".." means it lies
    // outside.
    if (names.empty() || names.front() == "..") {
        return std::nullopt;
    }
    return OwnEntryOf(entries, names);
}

}  // namespace valtrove::core
