#pragma once
// The two encodings the program meets in projects and pages: UTF-8 and
// Windows-1252 (the single-byte code page of older Windows tools), and the
// charset a page declares for itself.

#include <string>
#include <string_view>

namespace valtrove::core {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF). ASCII is UTF-8.
bool IsUtf8(std::string_view bytes);

// Every byte as its Windows-1252 character, in UTF-8. The five bytes the
// code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1
// controls of the same number, so every byte comes back unchanged.
std::string Utf8FromWindows1252(std::string_view bytes);

// True when every character of the UTF-8 text has a Windows-1252 byte.
bool FitsWindows1252(std::string_view utf8);

// The UTF-8 text in Windows-1252. A character the code page cannot hold is
// written as a numeric character reference ("&#8364;" style, decimal);
// bytes that are not UTF-8 are kept as they are.
std::string Windows1252FromUtf8(std::string_view utf8);

// The UTF-8 text with every character above U+007F written as a numeric
// character reference: what any ASCII-based charset can take.
std::string AsciiFromUtf8(std::string_view utf8);

enum class PageEncoding {
    Utf8,
    Windows1252,
    OtherAscii,  // some other declared charset: only ASCII is written into it
};

// The charset a page declares in its first meta element that names one
// (<meta charset=...> or <meta http-equiv="Content-Type" content="...;
// charset=...">), in lower case; empty when it declares none.
std::string DeclaredCharset(std::string_view page);

// The encoding a browser reads the page in: the declared charset (the
// labels browsers read as Windows-1252 - iso-8859-1, us-ascii, latin1 and
// the like - included); without a declaration UTF-8 when the bytes are
// UTF-8, else Windows-1252.
PageEncoding PageEncodingOf(std::string_view page);

// UTF-8 text (generated code) in the page's encoding, characters it cannot
// hold written as numeric character references.
std::string TextInPageEncoding(std::string_view utf8, PageEncoding encoding);

// Whether the page says what charset it is in: a byte order mark, or a meta
// element DeclaredCharset finds.
bool DeclaresCharset(std::string_view page);

// Generated code (UTF-8) in ASCII, for a page that declares no charset, so
// that it shows and leads the same whatever charset a browser guesses: in
// the value of an option and the href of a link, every byte above 0x7F
// percent-encoded (the UTF-8 of the character); anywhere else every
// character above U+007F as a numeric character reference.
std::string CodeInAscii(std::string_view utf8Code);

// How generated code is written into a page, decided once for the page.
enum class CodeForm {
    Utf8,         // the page's encoding is UTF-8: the code as it is
    Windows1252,  // in Windows-1252, other characters as references
    OtherAscii,   // another declared charset: ASCII, characters as references
    NoCharset,    // no declared charset: CodeInAscii
};

// The form: CodeInAscii's when the page does not declare a charset
// (DeclaresCharset), else the page's encoding (PageEncodingOf).
CodeForm CodeFormOf(std::string_view page);

// Generated code (UTF-8) written in `form`.
std::string CodeInForm(std::string_view utf8Code, CodeForm form);

// Generated code (UTF-8) as it goes into `page`: in the page's own encoding
// (TextInPageEncoding) when the page declares a charset, else CodeInAscii.
// The same as CodeInForm(utf8Code, CodeFormOf(page)); every writer of code
// into pages (insertion, replacement, its recognition) follows this rule.
std::string CodeForPage(std::string_view utf8Code, std::string_view page);

}  // namespace valtrove::core
