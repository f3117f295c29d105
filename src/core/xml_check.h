#pragma once
// A compact check that a page is well-formed XML, as an XHTML page must be
// for a browser that reads it as XML to show it at all.
//
// It checks: one root element, with only comments, processing instructions,
// blanks and one document type declaration (before it) around it; every
// start tag closed by its own end tag, in order, or written empty ("/>");
// names that start with a letter, "_", ":" or a character beyond ASCII;
// every attribute with a quoted value, once per element, and no "<" in a
// value; every "&" starting a numeric reference to a character XML allows,
// or a named one (one of XML's five, or any name where a document type
// declaration may define it: one with a public identifier, which browsers
// know for XHTML, or with an internal subset); no "]]>" in text; comments without "--" in
// them; CDATA sections and processing instructions closed; no control
// character but tab, line feed and carriage return, as bytes or as
// references. It does not read the document type declaration, check the
// encoding's bytes or look up namespaces.

#include <string>
#include <string_view>

namespace valtrove::core {

// The first reason `text` is not well-formed, as "line N: what"; empty when
// it is.
std::string XmlProblem(std::string_view text);

}  // namespace valtrove::core
