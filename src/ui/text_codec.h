#pragma once
#include <QString>
#include <string>

namespace valtrove::ui {

// Widgets hold Unicode, the core holds bytes. Bytes that are valid UTF-8
// are read as UTF-8; anything else (files from Windows-era tools) is read as
// Windows-1252, so accented letters survive instead of turning into U+FFFD.
QString textFromBytes(const std::string& bytes);
std::string bytesFromText(const QString& text);

}  // namespace valtrove::ui
