#pragma once
// Turns a menu definition into the head script, the select element (with a
// Go button after it when the menu has one) and a preview page. Every line
// break written is CR LF.

#include <string>
#include <string_view>

#include "core/menu_definition.h"

namespace valtrove::core {

// Where a text lands in the select element, which decides the characters
// rewritten so the text cannot end its attribute, become markup or break
// the head script:
//   OptionValue   ' " \ become %27 %22 %5C, & becomes &amp;
//   OptionText    < becomes &lt; (& stays, so typed entities keep working;
//                 option captions and the Go button's caption)
//   AttributeText " < & become &quot; &lt; &amp; (menu name, label, style)
enum class TextPlace { OptionValue, OptionText, AttributeText };

std::size_t EncodedSize(std::string_view text, TextPlace place);
void AppendEncoded(std::string& out, std::string_view text, TextPlace place);
std::string Encoded(std::string_view text, TextPlace place);

// The font weight suggestion that stands for "no font weight".
inline constexpr std::string_view kNoFontWeight = "[none]";

std::string BuildHeadCode();
// The head code `menu` needs; for a menu whose options need no other
// function it equals BuildHeadCode().
std::string BuildHeadCode(const MenuDefinition& menu);
std::string BuildStyleAttribute(const MenuStyle& style);
// The script a choice runs, as written in the select's onChange or, with a
// Go button, in the button's onClick.
std::string ChoiceScript(const MenuOptions& options, bool fromButton);
std::string BuildSelectElement(const MenuDefinition& menu);
std::string BuildBodyCode(const MenuDefinition& menu);
std::string BuildPreviewPage(const MenuDefinition& menu);
// A new HTML5 page holding the menu, to start a page from: doctype, lang,
// charset and title, the head code in its head and the body code inside its
// body, each on lines of their own. Every line ends in CR LF.
std::string BuildHtml5Page(const MenuDefinition& menu);

}  // namespace valtrove::core
