#pragma once
// What a menu's code is written for in one page of a site: the folder its
// addresses resolve against (its own, or the one its base address names),
// the entry that leads to the page itself, whether the page is XHTML, and
// the address its head code names the script file by.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/code_generator.h"
#include "core/menu_definition.h"

namespace valtrove::core {

// Whether the page is XHTML, which a browser reads as XML: its file name
// ends in ".xhtml" (any case), it starts with an XML declaration, or its
// html element is in the XHTML namespace.
bool IsXhtmlPage(std::string_view page, const std::filesystem::path& path);

// Whether the page's document type declaration names a public DTD (as
// XHTML 1.0 and 1.1 pages do), whose named entities browsers know.
bool DeclaresPublicDoctype(std::string_view page);

// The address of the page's first base element that has one, as browsers
// take it (blanks at its ends dropped); none when no base element has one.
std::optional<std::string> BaseHref(std::string_view page);

struct CodePlace {
    PagePlace Place;
    // The address the head code names the script file by.
    std::string ScriptSrc = std::string(kMenuScriptFileName);
    // Why the menu's code cannot go into the page; empty when it can.
    std::string Refusal;
};

// Where `menu`'s code goes in `page`, whose file is `pagePath` (empty for a
// page without a file), in a site whose root is `root`: the entries'
// relative addresses rewritten for the page's folder, or for the folder
// its base address names when that is relative or starts with "/" (from
// the root); as typed with no root, or where the base names another host.
// With the menu's option to mark the current page, its own entry. The
// script file lives in `scriptFolder`; its address is relative to the
// page's folder or its base's.
//
// Refused: the script file's form in a page whose base names another host
// (the script would come from there), or a folder from the root while no
// root is given.
// What PlaceInSite works out once for each folder its pages' addresses
// resolve against (the folder seen from the root, the script file's
// address), kept for the many pages of one run; safe to share between
// threads.
class PlaceCache {
public:
    PlaceCache();
    ~PlaceCache();

    struct Folder {
        std::optional<SiteFolder> FromRoot;  // none for the root itself, or without a root
        std::string ScriptSrc;
    };
    Folder Find(const std::filesystem::path& addresses, const std::optional<std::filesystem::path>& root,
                const std::filesystem::path& scriptFolder);
    // The same, worked out every time.
    static Folder Work(const std::filesystem::path& addresses, const std::optional<std::filesystem::path>& root,
                       const std::filesystem::path& scriptFolder);

private:
    struct Known;
    std::unique_ptr<Known> known_;
};

CodePlace PlaceInSite(const MenuDefinition& menu, std::string_view page, const std::filesystem::path& pagePath,
                      const std::optional<std::filesystem::path>& root, const std::filesystem::path& scriptFolder,
                      PlaceCache* cache = nullptr);

}  // namespace valtrove::core
