#pragma once
// Single-line text fields: whatever reaches the field (typing, a paste, a
// drop, a programmatic setText) has each tab and line break replaced by a
// space, so a field's text can always be written as one line.

class QLineEdit;

namespace valtrove::ui {

// Makes `field` a single-line field. The field must not have a validator
// of its own.
void keepOnOneLine(QLineEdit* field);

}  // namespace valtrove::ui
