#pragma once
// What a page's Content-Security-Policy, declared in meta elements of its
// head, lets inline menu code do. A policy sent by the server in a header
// cannot be seen in the file.

#include <string_view>

#include "core/menu_definition.h"

namespace valtrove::core {

// What the page's policies stop, each true when at least one policy of the
// page stops it (all policies apply at once).
struct PolicyBlocks {
    bool InlineScript = false;    // a script element with its code inside
    bool InlineHandlers = false;  // on* attributes
    bool Eval = false;
    bool StyleAttributes = false;
    friend bool operator==(const PolicyBlocks&, const PolicyBlocks&) = default;
};

// Reads the http-equiv="Content-Security-Policy" meta elements the page's
// head holds, as a browser applies them: for scripts the script-src-elem or
// script-src-attr directive, else script-src, else default-src;
// 'unsafe-inline' counts only where no nonce, hash or 'strict-dynamic'
// stands beside it; eval needs 'unsafe-eval'.
PolicyBlocks PagePolicyBlocks(std::string_view page);

// Whether the page's policy would stop inline code: the head script, the
// handler attributes or eval.
bool PolicyBlocksInlineCode(std::string_view page);

// Whether `menu`, put into `page`, would be stopped by the page's policy:
// its code is inline and the policy stops inline code, or the menu has a
// style attribute and the policy drops style attributes. A menu in the
// script file is never stopped.
bool PolicyStopsMenu(std::string_view page, const MenuDefinition& menu);

// valtrove-gen's warning for such a page.
inline constexpr std::string_view kPolicyStopsMenuWarning =
    "warning: the page's Content-Security-Policy blocks inline script, eval or style attributes, "
    "so the menu would not work there: use --script file to put its script in a separate file";

}  // namespace valtrove::core
