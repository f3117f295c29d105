/*
 * Decodes a file error's text from the local 8-bit encoding.
 */
#include "ui/shell/file_result.h"

namespace valtrove {

QString FileErrorText(const core::FileError& error) { return QString::fromLocal8Bit(error.WithReason()); }

}  // namespace valtrove
