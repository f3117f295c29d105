/*
 * Checks which kinds of inline code a page's Content-Security-Policy meta elements block, and
 * whether that stops a given menu. Small helpers build a page around a policy; a table then
 * compares the four block flags, and the last test combines policies with menus that differ in
 * style and script form. The flags are judged per page, the final answer per page and menu.
 */
#include "core/page_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace valtrove::core {
namespace {

// The first argument lands inside the head, the second inside the body. The same policy can thus
// be tried where it counts and where it is ignored.
std::string PageWith(const std::string& head, const std::string& body = "") {
    return "<!DOCTYPE html><html><head><title>t</title>" + head + "</head><body>" + body + "</body></html>";
}

// The policy is placed between double quotes as it stands, so it must not hold a double quote
// itself. Cases that need other spellings write out their meta element.
std::string Meta(const std::string& policy) {
    return "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">";
}

TEST(PagePolicyTest, ReadsWhatThePolicyBlocks) {
    // Blocks: inline script, handler attributes, eval, style attributes.
    const PolicyBlocks none{}, all{true, true, true, true};
    struct Case {
        const char* name;
        std::string page;
        PolicyBlocks blocks;
    };
    // A kind without its own directive falls back to default-src: with "default-src 'self';
    // script-src 'unsafe-inline' 'unsafe-eval'" scripts are free, but style attributes stay
    // blocked. Without default-src, a kind not mentioned is free. A semicolon separates directives
    // of one policy, where the first of two equal names counts; a comma starts another policy, and
    // a block by either holds. So the same kind of repetition gives no blocks in one case and
    // three in the other.
    const Case cases[] = {
        {"no policy", PageWith("<meta charset=\"utf-8\">"), none},
        {"default-src 'self'", PageWith(Meta("default-src 'self'")), all},
        {"inline allowed, eval not", PageWith(Meta("script-src 'self' 'unsafe-inline'")), {false, false, true, false}},
        {"inline and eval allowed",
         PageWith(Meta("default-src 'self'; script-src 'unsafe-inline' 'unsafe-eval'")),
         {false, false, false, true}},
        {"everything allowed", PageWith(Meta("default-src * 'unsafe-inline' 'unsafe-eval'")), none},
        {"a nonce voids unsafe-inline",
         PageWith(Meta("script-src 'unsafe-inline' 'nonce-abc' 'unsafe-eval'")),
         {true, true, false, false}},
        {"a hash voids unsafe-inline",
         PageWith(Meta("style-src 'unsafe-inline' 'sha256-abc='")),
         {false, false, false, true}},
        {"strict-dynamic voids unsafe-inline",
         PageWith(Meta("script-src 'unsafe-inline' 'unsafe-eval' 'strict-dynamic'")),
         {true, true, false, false}},
        {"attributes only",
         PageWith(Meta("script-src-attr 'none'; script-src 'unsafe-inline' 'unsafe-eval'")),
         {false, true, false, false}},
        {"elements only",
         PageWith(Meta("script-src-elem 'self'; script-src 'unsafe-inline' 'unsafe-eval'")),
         {true, false, false, false}},
        {"other directives only", PageWith(Meta("img-src 'self'; frame-ancestors 'none'")), none},
        {"first of two same directives counts",
         PageWith(Meta("script-src 'unsafe-inline' 'unsafe-eval'; script-src 'none'")), none},
        {"any case, blanks and entities",
         PageWith("<META HTTP-EQUIV=\"content-security-policy\" CONTENT=\" DEFAULT-SRC\t&#39;SELF&#39; ;\">"), all},
        {"every policy applies",
         PageWith(Meta("script-src 'unsafe-inline' 'unsafe-eval'") + Meta("style-src 'self'")),
         {false, false, false, true}},
        {"a list of policies",
         PageWith(Meta("script-src 'unsafe-inline' 'unsafe-eval', script-src 'self'")),
         {true, true, true, false}},
        {"report only does not block",
         PageWith("<meta http-equiv=\"Content-Security-Policy-Report-Only\" content=\"default-src 'self'\">"), none},
        {"not in the head", PageWith("", Meta("default-src 'self'")), none},
        {"head without its tags",
         "<!DOCTYPE html>\n" + Meta("script-src 'self'") + "\n<p>x",
         {true, true, true, false}},
        {"in a comment", PageWith("<!-- " + Meta("default-src 'self'") + " -->"), none},
        {"after a byte order mark", "\xEF\xBB\xBF" + Meta("default-src 'self'") + "<title>t</title><p>x", all},
        {"its name written with references",
         PageWith("<meta http-equiv=\"Content-Security-&#80;olicy\" content=\"default-src 'self'\">"), all},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PagePolicyBlocks(c.page), c.blocks) << c.name;
        // Inline code means the first three flags. A policy that blocks only style attributes must
        // give false here.
        EXPECT_EQ(PolicyBlocksInlineCode(c.page), c.blocks.InlineScript || c.blocks.InlineHandlers || c.blocks.Eval)
            << c.name;
    }
}

TEST(PagePolicyTest, StopsOnlyMenusWithInlineCodeOrStyle) {
    MenuDefinition plain;
    MenuDefinition styled;
    // Only the colour is ticked, which is enough for the menu to need a style attribute.
    styled.Style = MenuStyle{true, "red", false, "", "0", ""};
    // Copied from the styled menu, so the two differ only in where the script goes.
    MenuDefinition inFile = styled;
    inFile.Options.Script = ScriptStyle::SeparateFile;

    const std::string scripts = PageWith(Meta("script-src 'self'"));
    const std::string styles = PageWith(Meta("style-src 'self'"));
    EXPECT_TRUE(PolicyStopsMenu(scripts, plain));
    // The default menu passes a style policy but not a script policy, so its code is inline and
    // carries no style attribute.
    EXPECT_FALSE(PolicyStopsMenu(styles, plain));
    EXPECT_TRUE(PolicyStopsMenu(styles, styled));
    EXPECT_FALSE(PolicyStopsMenu(scripts, inFile));
    // This policy blocks all four kinds, as the table above shows. The separate-file form passes
    // although its colour is set, so it must depend on none of them.
    EXPECT_FALSE(PolicyStopsMenu(PageWith(Meta("default-src 'self'")), inFile));
    EXPECT_FALSE(PolicyStopsMenu(PageWith(""), styled));
}

}  // namespace
}  // namespace valtrove::core
