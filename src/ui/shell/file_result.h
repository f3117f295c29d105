#pragma once
// How a file command's outcome travels from a document to its window: done,
// or not done with the text the user reads. Documents return these and show
// nothing; the window shows the text.

#include <QString>

#include "core/files.h"

namespace valtrove {

// The text of a file error as the user reads it: the message and, where
// the system gave one, its reason ("Cannot create file /a/b: Permission
// denied").
QString FileErrorText(const core::FileError& error);

class FileResult {
public:
    static FileResult Done() { return FileResult(); }
    static FileResult Failed(const QString& text) { return FileResult(text); }
    static FileResult Failed(const core::FileError& error) { return FileResult(FileErrorText(error)); }

    bool ok() const { return m_error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    // Empty when done.
    const QString& error() const { return m_error; }

private:
    FileResult() = default;
    explicit FileResult(const QString& text) : m_error(text.isEmpty() ? QStringLiteral("Unknown error") : text) { }

    QString m_error;
};

}  // namespace valtrove
