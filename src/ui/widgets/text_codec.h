#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>

#include "core/menu_definition.h"

namespace valtrove::ui {

// Widgets hold Unicode, the core holds bytes. Bytes that are valid UTF-8
// are read as UTF-8; anything else (files from Windows-era tools) is read as
// Windows-1252, so accented letters survive instead of turning into U+FFFD.
QString textFromBytes(const std::string& bytes);
// The one Windows-1252 reading of the program: every byte is one character.
QString fromWindows1252(QByteArrayView bytes);
std::string bytesFromText(const QString& text);

// True when every text of the menu is UTF-8. A project file that is not
// was written in Windows-1252.
bool isUtf8Menu(const core::MenuDefinition& menu);
// Every text of the menu read as Windows-1252, in UTF-8.
core::MenuDefinition menuFromWindows1252(core::MenuDefinition menu);
// Every text of the (UTF-8) menu in Windows-1252; nothing when one of its
// characters has no place in that code page.
std::optional<core::MenuDefinition> menuInWindows1252(core::MenuDefinition menu);

// The encoding (a name for QStringDecoder and QStringEncoder) in which the
// editor holds a page read from these bytes: the charset the page declares,
// or Windows-1252 when it declares none and its bytes are not UTF-8. Empty
// for a UTF-8 page, and for a page that would not come back byte for byte
// from that encoding: such bytes are kept as they are.
QByteArray pageCharset(const QByteArray& bytes);
// The page's bytes read in that charset.
QString decodePage(const QByteArray& bytes, const QByteArray& charset);
// `text` with every character the charset cannot hold written as a numeric
// character reference ("&#937;").
QString withReferences(const QString& text, const QByteArray& charset);
// `text` in the charset, characters it cannot hold as references.
QByteArray encodePage(const QString& text, const QByteArray& charset);

}  // namespace valtrove::ui
