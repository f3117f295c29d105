#pragma once
// A menu's addresses in a site of many folders. The entries' relative
// addresses are relative to the site's root folder; a page in a folder below
// it needs them written relative to its own folder (or its base's), and the
// entry that leads to the page itself can be told from the others.
//
// Only a relative-path reference is rewritten: not empty, no scheme, not
// starting with "/", "//", "#" or "?" (a "\" counts as "/", as browsers read
// web addresses). Its path is resolved against the root ("." and ".."
// segments, also as "%2e", taken out) and written relative to the folder,
// its query and fragment kept, a trailing "/" kept. Folder names are
// compared with the address's segments percent-decoded; the segments are
// written as typed. An address that climbs above the root is written so
// that it still leads to the same place.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/menu_definition.h"

namespace valtrove::core {

// A folder seen from the site root: Up steps above the root, then down
// through Names (as named on disk). A page's folder is below the root (Up
// 0); a base address may lead above it.
struct SiteFolder {
    std::size_t Up = 0;
    std::vector<std::string> Names;
    // The root's last Up folder names, the nearest last: the way back down
    // to the root from above it.
    std::vector<std::string> RootTail;
    friend bool operator==(const SiteFolder&, const SiteFolder&) = default;

    // The root itself.
    bool IsRoot() const { return Up == 0 && Names.empty(); }
};

// `folder` seen from `root`; both are made absolute against the current
// folder and normalised as written (links are not resolved).
SiteFolder FolderFromRoot(const std::filesystem::path& root, const std::filesystem::path& folder);

// Whether `url` is a relative-path reference, which a page's folder changes.
bool IsRelativePath(std::string_view url);

// `url`, relative to the root, as a page in `folder` names the same place.
// Anything but a relative-path reference comes back as it is, and so does
// every address for the root itself.
std::string RebasedUrl(std::string_view url, const SiteFolder& folder);

// The entry whose address, resolved against the root (an address starting
// with one "/" counts as relative to the root too), names the page whose
// path from the root is `pageFromRoot` (folder names, then the file's
// name). An address ending in "/" names the folder's index.html or
// index.htm. Query and fragment do not count. The first entry that names
// the page wins, one without a query or fragment before any with one; none
// when no entry names it.
std::optional<std::size_t> OwnEntryOf(const std::vector<MenuEntry>& entries,
                                      const std::vector<std::string>& pageFromRoot);

// The same for a page at `page` in a site whose root is `root`; none for a
// page outside the root.
std::optional<std::size_t> OwnEntryOf(const std::vector<MenuEntry>& entries, const std::filesystem::path& root,
                                      const std::filesystem::path& page);

}  // namespace valtrove::core
