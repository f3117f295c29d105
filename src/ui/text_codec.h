#pragma once
#include <QByteArrayView>
#include <QString>
#include <string>

namespace valtrove::ui {

// Widgets hold Unicode, the core holds bytes. Bytes that are valid UTF-8
// are read as UTF-8; anything else (files from Windows-era tools) is read as
// Windows-1252, so accented letters survive instead of turning into U+FFFD.
QString textFromBytes(const std::string& bytes);
// The one Windows-1252 reading of the program: every byte is one character.
QString fromWindows1252(QByteArrayView bytes);
std::string bytesFromText(const QString& text);

}  // namespace valtrove::ui
