/*
 * Tells which parts of a menu's code a page's own content security policies would block: inline
 * scripts, inline handlers, eval and style attributes. Policy texts are taken from the meta
 * elements in the head, split into policies at commas and into directives at semicolons, and each
 * policy is judged separately before the results are combined. The public functions share that
 * path and differ in which blocks they count. Only the page's bytes are examined, so a policy sent
 * as an HTTP header has no effect here.
 */
#include "core/page_policy.h"

#include <gumbo.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/code_generator.h"
#include "core/html_scan.h"

namespace valtrove::core {

namespace {

bool IsPolicyBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string LowerCopy(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), html::Lower);
    return out;
}

// The words of a text split at blanks.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsPolicyBlank(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !IsPolicyBlank(text[at])) {
            ++at;
        }
        if (at > start) {
            words.push_back(text.substr(start, at - start));
        }
    }
    return words;
}

struct Directive {
    std::string Name;                  // lower case
    std::vector<std::string> Sources;  // lower case
};

// One policy's directives; of two with the same name the first counts.
using Policy = std::vector<Directive>;

// Empty stretches between semicolons are skipped, and a repeated name is ignored: "script-src
// 'self';; SCRIPT-SRC *" yields one directive whose only source is "'self'".
Policy ParsePolicy(std::string_view text) {
    Policy policy;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(';', at), text.size());
        const std::vector<std::string_view> words = Words(text.substr(at, end - at));
        // The position moves on before either continue below, or the loop would never leave an
        // empty or repeated directive. At the last one, end is the text's size, so this step also
        // ends the loop.
        at = end + 1;
        if (words.empty()) {
            continue;
        }
        Directive directive{LowerCopy(words.front()), {}};
        if (std::any_of(policy.begin(), policy.end(), [&](const Directive& d) { return d.Name == directive.Name; })) {
            continue;
        }
        for (std::size_t i = 1; i < words.size(); ++i) {
            directive.Sources.push_back(LowerCopy(words[i]));
        }
        policy.push_back(std::move(directive));
    }
    return policy;
}

// The directive that governs, by the fallback order given.
const Directive* Governing(const Policy& policy, std::initializer_list<std::string_view> names) {
    // The order of the names decides, not the order in the policy, so a specific directive wins
    // over default-src even when written after it. The pointer returned points into the policy and
    // is valid only while that lives unchanged.
    for (const std::string_view name : names) {
        const auto found =
            std::find_if(policy.begin(), policy.end(), [name](const Directive& d) { return d.Name == name; });
        if (found != policy.end()) {
            return &*found;
        }
    }
    return nullptr;
}

bool Has(const Directive& directive, std::string_view source) {
    return std::find(directive.Sources.begin(), directive.Sources.end(), source) != directive.Sources.end();
}

bool AllowsInline(const Directive* directive, bool script) {
    if (directive == nullptr) {
        return true;
    }
    // Browsers ignore 'unsafe-inline' once a nonce or hash is listed, so "script-src
    // 'unsafe-inline' 'nonce-abc'" still blocks a plain inline script. Lower-casing spoils the
    // nonce's value, but only its prefix is tested. 'strict-dynamic' has the same effect for
    // scripts and none for styles.
    const bool narrowed = std::any_of(directive->Sources.begin(), directive->Sources.end(), [](const std::string& s) {
        return s.starts_with("'nonce-") || s.starts_with("'sha256-") || s.starts_with("'sha384-") ||
               s.starts_with("'sha512-");
    });
    return Has(*directive, "'unsafe-inline'") && !narrowed && !(script && Has(*directive, "'strict-dynamic'"));
}

// With "script-src 'self' 'unsafe-inline'" inline scripts and handlers pass and eval is blocked,
// while style attributes pass because no directive governs them.
PolicyBlocks BlocksOf(const Policy& policy) {
    PolicyBlocks blocks;
    blocks.InlineScript = !AllowsInline(Governing(policy, {"script-src-elem", "script-src", "default-src"}), true);
    blocks.InlineHandlers = !AllowsInline(Governing(policy, {"script-src-attr", "script-src", "default-src"}), true);
    // Eval has no element or attribute variant, so its fallback starts at script-src.
    const Directive* eval = Governing(policy, {"script-src", "default-src"});
    blocks.Eval = eval != nullptr && !Has(*eval, "'unsafe-eval'");
    blocks.StyleAttributes = !AllowsInline(Governing(policy, {"style-src-attr", "style-src", "default-src"}), false);
    return blocks;
}

// The part of the page a browser reads the head from: up to the first head
// end tag or body start tag, or all of it.
std::string_view HeadPart(std::string_view page) {
    // The byte order mark goes before the walk, so tag positions count from the shortened view
    // that is returned.
    page.remove_prefix(html::ByteOrderMarkSize(page));
    for (std::optional<html::Tag> tag = html::NextTag(page, 0); tag; tag = html::NextTag(page, tag->Next)) {
        if ((tag->IsEnd && html::SameName(tag->Name, "head")) || (!tag->IsEnd && html::SameName(tag->Name, "body"))) {
            return page.substr(0, tag->Start);
        }
    }
    return page;
}

GumboOptions ParseOptions() {
    GumboOptions options = kGumboDefaultOptions;
    // Only the tree is used, so the parser need not record errors.
    options.max_errors = 0;
    return options;
}

const GumboOptions kParseOptions = ParseOptions();

struct OutputDeleter {
    // The output has to be released with the options it was parsed with, since they carry the
    // allocator functions.
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kParseOptions, output); }
};

// The policies of the meta elements in the head, in page order.
std::vector<std::string> PolicyTexts(std::string_view page) {
    const std::string_view head = HeadPart(page);
    std::vector<std::string> texts;
    // Nothing to parse where no meta element can be, nor a policy: its
    // name holds "policy" in some case, or characters written as
    // references.
    const auto holds = [head](std::string_view lower) {
        return std::search(head.begin(), head.end(), lower.begin(), lower.end(),
                           [](char c, char wanted) { return html::Lower(c) == wanted; }) != head.end();
    };
    // A cheap test that spares most pages the full parse. An "&" keeps the page in, because the
    // parser decodes references and "&#112;olicy" would not match as raw text.
    if (!holds("<meta") || (!holds("policy") && head.find('&') == std::string_view::npos)) {
        return texts;
    }
    const std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&kParseOptions, head.data(), head.size()));
    if (!output || output->root->type != GUMBO_NODE_ELEMENT) {
        return texts;
    }
    const GumboVector& parts = output->root->v.element.children;
    // The parser supplies html and head elements where the page leaves out their tags, so the
    // metas are found under head either way.
    for (unsigned i = 0; i < parts.length; ++i) {
        const auto* node = static_cast<const GumboNode*>(parts.data[i]);
        if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != GUMBO_TAG_HEAD) {
            continue;
        }
        const GumboVector& children = node->v.element.children;
        for (unsigned j = 0; j < children.length; ++j) {
            const auto* child = static_cast<const GumboNode*>(children.data[j]);
            if (child->type != GUMBO_NODE_ELEMENT || child->v.element.tag != GUMBO_TAG_META) {
                continue;
            }
            const GumboAttribute* equiv = gumbo_get_attribute(&child->v.element.attributes, "http-equiv");
            const GumboAttribute* content = gumbo_get_attribute(&child->v.element.attributes, "content");
            if (equiv != nullptr && content != nullptr && html::SameName(equiv->value, "content-security-policy")) {
                // The value belongs to the parser's output, which is freed on return, so the text
                // is copied.
                texts.emplace_back(content->value);
            }
        }
    }
    return texts;
}

}  // namespace

PolicyBlocks PagePolicyBlocks(std::string_view page) {
    PolicyBlocks all;
    for (const std::string& text : PolicyTexts(page)) {
        // A list of policies is written with commas between them.
        std::size_t at = 0;
        while (at <= text.size()) {
            const std::size_t end = std::min(text.find(',', at), text.size());
            const PolicyBlocks blocks = BlocksOf(ParsePolicy(std::string_view(text).substr(at, end - at)));
            // Browsers enforce every policy at once, so one that blocks is enough and a looser one
            // cannot lift it: "default-src 'self', script-src 'unsafe-inline'" still blocks inline
            // scripts.
            all.InlineScript = all.InlineScript || blocks.InlineScript;
            all.InlineHandlers = all.InlineHandlers || blocks.InlineHandlers;
            all.Eval = all.Eval || blocks.Eval;
            all.StyleAttributes = all.StyleAttributes || blocks.StyleAttributes;
            at = end + 1;
        }
    }
    return all;
}

bool PolicyBlocksInlineCode(std::string_view page) {
    const PolicyBlocks blocks = PagePolicyBlocks(page);
    // Style attributes are left out, as they are not script code; PolicyStopsMenu weighs them for
    // a given menu.
    return blocks.InlineScript || blocks.InlineHandlers || blocks.Eval;
}

bool PolicyStopsMenu(std::string_view page, const MenuDefinition& menu) {
    // A menu in the script file's form is answered without looking at the page.
    if (menu.Options.Script == ScriptStyle::SeparateFile) {
        return false;
    }
    const PolicyBlocks blocks = PagePolicyBlocks(page);
    return blocks.InlineScript || blocks.InlineHandlers || blocks.Eval ||
           (blocks.StyleAttributes && !BuildStyleAttribute(menu.Style).empty());
}

}  // namespace valtrove::core
