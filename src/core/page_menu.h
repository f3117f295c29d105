#pragma once
// The code the generator wrote into a page for its menus, found again and
// replaced: the select element of a menu with what the generator writes
// right after it (the Go button, the noscript list), and the head code that
// serves the page's menus (the inline head script, the script file's tag).
//
// Code counts as the generator's only where its bytes are exactly what the
// generator writes (read back through the page import, written again and
// compared, in the page's code form - CodeFormOf, the rule every insertion
// follows - and with the line break the code has in the page). Markup an
// author wrote or changed by hand never counts, and is never touched; a
// menu of another name is never touched either.
//
// A page keeps one head code for all its menus, each piece once
// (BuildPageHeadCode): the inline head script while a menu the code is
// written for keeps its script in the page or anything else in the page
// calls its functions (the function for new windows while one of them opens
// new windows or anything else calls it), and the script file's tag while a
// menu the code is written for uses the file or another select of the page
// is in the file's form and nothing else in the page names the file. A page
// that needs both keeps both: the inline script, then the tag on the next
// line. The head code goes where the page's first head code of the
// generator stands; the others go, with their lines.
//
// A menu works only with its head code: a page that holds none of the
// generator's gets what its menus need where insertion puts head code (just
// before the head end tag), in its line breaks and encoding, unless a
// script element of its own provides it already: one that loads a file
// named valtrove-menu.js by any address provides the script file's part,
// an inline one that defines QVL_Menu the inline part.
//
// The code of each page is written for its place in the site (PagePlace):
// the addresses for its folder, its own entry chosen, XHTML's spellings.
// The page's code is recognised whatever place it was written for: the
// chosen option, the option the prompt returns to, the marked link and the
// spellings are read back with the rest.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_generator.h"
#include "core/menu_definition.h"
#include "core/page_insert.h"
#include "core/menu_script.h"
#include "core/text_encoding.h"

namespace valtrove::core {

// The menu with every text in UTF-8. A menu whose texts are not all UTF-8
// was written in Windows-1252 (a project of older tools) and is converted,
// as valtrove-gen converts the code of such a project.
MenuDefinition MenuInUtf8(const MenuDefinition& menu);

struct MenuInPage {
    std::size_t Start = 0;  // the select's "<"
    std::size_t End = 0;    // just after the last element the generator wrote for it
    MenuDefinition Menu;    // as read back, texts in UTF-8
};

struct CodeSpan {
    std::size_t Start = 0;
    std::size_t End = 0;
};

struct PageCode {
    std::vector<MenuInPage> Menus;  // the generator's menus of the names asked for, in page order
    // Every head code the generator wrote (inline head scripts and script
    // file tags), in page order.
    std::vector<CodeSpan> HeadScripts;
    // The address the first script file tag among them names the file by;
    // empty when there is none.
    std::string ScriptSrc;
    // Select elements of the names asked for that are not the generator's
    // code as it stands (written or changed by hand).
    std::vector<CodeSpan> ChangedByHand;
    // Every other select element of the page, as read back.
    std::vector<MenuDefinition> OtherSelects;
};

// The generator's code in `page` for the menus named `names` (names in UTF-8).
PageCode FindPageCode(std::string_view page, const std::vector<std::string>& names);

// Whether the page holds the generator's code of a menu named `name`.
bool PageHoldsMenu(std::string_view page, const std::string& name);

// What becomes of one page.
enum class PageOutcome {
    Changed,      // Bytes holds the page with the menu replaced
    Current,      // the page holds the menu exactly as it is now
    WithoutMenu,  // the page holds no menu of the names
};

struct PageChange {
    PageOutcome Outcome = PageOutcome::WithoutMenu;
    std::string Bytes;       // the new page, when Changed
    std::size_t ByHand = 0;  // select elements of the names left alone: not the generator's code
    // For a changed XHTML page that was not well-formed before the change
    // either: the first reason (the code written is well-formed all the
    // same). Empty otherwise.
    std::string Warning;
};

// Raised for an XHTML page the change would leave not well-formed although it
// was before (the menu holds what XML cannot).
class NotWellFormed : public CannotInsert {
public:
    using CannotInsert::CannotInsert;
};

// Spans of pages already found to be the generator's code, byte for byte.
class KnownCode;

// A menu to bring up to date in pages: the menu as it is now, and the names
// it may have there (its own and, for a renamed menu, its old ones). Made
// once for many pages; Apply may be called from several threads at once.
//
// The code found in one page is remembered: a site's pages mostly hold the
// same few versions of the menu, and a span that equals one already found
// (or the menu's code as it is now) needs no reading back.
class MenuUpdate {
public:
    explicit MenuUpdate(const MenuDefinition& menu, std::vector<std::string> oldNames = {});
    ~MenuUpdate();

    // Every menu of the names in `page` replaced by the menu as it is now,
    // each in the page's code form and with the line break it had; the
    // page's head code made the one that serves the page (see above). Every
    // other byte stays.
    //
    // `scriptSrc` is the address the head code names the script file by
    // when the menu uses the file. Where only other menus of the page use
    // it, the tag keeps the address the page gave it.
    //
    // Raises FramesetPage (kFramesetPage) for a frameset page that holds the
    // bytes of one of the names: it has no body to hold a menu.
    PageChange Apply(std::string_view page, std::string_view scriptSrc = kMenuScriptFileName) const;
    // The same for a page at `place` (NotWellFormed for an XHTML page the
    // change would make not well-formed).
    PageChange Apply(std::string_view page, const PagePlace& place, std::string_view scriptSrc) const;

    // Whether the page holds the bytes of one of the names; a page that does
    // not holds none of the menus (Apply finds it WithoutMenu at once).
    bool MayHold(std::string_view page) const;

    const MenuDefinition& Menu() const { return menu_; }
    const std::vector<std::string>& Names() const { return names_; }

    // The address the page's head code names the script file by: `scriptSrc`
    // when the menu uses the file, else the one the page gives (when it
    // gives one).
    std::string_view HeadScriptSrc(const PageCode& code, std::string_view scriptSrc) const;

private:
    MenuDefinition menu_;             // in UTF-8
    std::vector<std::string> names_;  // the menu's name first
    // The names' bytes as a page holds them: a page without any holds none
    // of the menus and is not parsed.
    std::vector<std::string> needles_;
    std::string bodies_[4];  // the menu's code in each CodeForm, for the default place
    std::shared_ptr<KnownCode> known_;
};

// `page` with the menu put in the way valtrove-gen --insert puts it, where
// the page already holds the generator's code: a menu of the same name is
// replaced (MenuUpdate::Apply) rather than added a second time; otherwise
// the body code goes where InsertCodeIntoPage puts it (just inside the body,
// or where a parser starts the body of a page that leaves out its body tag)
// and the head code already there is made to serve the new menu too, rather
// than written again. `scriptSrc` as for MenuUpdate::Apply. Nothing when the
// page holds no such code (the code then goes in as InsertCodeIntoPage puts
// it). FramesetPage for a frameset page; TagNotFound when no body start is
// found.
// A page whose head code comes another way (a script element of its own,
// see above) gets the body code, and only the head code it lacks.
std::optional<std::string> MergeMenuIntoPage(std::string_view page, const MenuDefinition& menu,
                                             std::string_view scriptSrc = kMenuScriptFileName);
// The same for a page at `place`.
std::optional<std::string> MergeMenuIntoPage(std::string_view page, const MenuDefinition& menu, const PagePlace& place,
                                             std::string_view scriptSrc);

// `page` with `menu` put in for a page at `place`, as valtrove-gen --insert
// does: MergeMenuIntoPage, else InsertCodeIntoPage with the code in the
// page's form (CodeFormOf). An XHTML page that was well-formed and would
// not be any more is refused (NotWellFormed); `warning` gets the reason of
// one that was not well-formed before either.
std::string PutMenuIntoPage(std::string_view page, const MenuDefinition& menu, const PagePlace& place,
                            std::string_view scriptSrc, std::string* warning = nullptr);

}  // namespace valtrove::core
