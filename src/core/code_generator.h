#pragma once
// Turns a menu definition into the head script, the select element and a
// preview page. Every line break written is CR LF.

#include <string>

#include "core/menu_definition.h"

namespace valtrove::core {

std::string BuildHeadCode();
std::string BuildStyleAttribute(const MenuStyle& style);
std::string BuildSelectElement(const MenuDefinition& menu);
std::string BuildBodyCode(const MenuDefinition& menu);
std::string BuildPreviewPage(const MenuDefinition& menu);

}  // namespace valtrove::core
