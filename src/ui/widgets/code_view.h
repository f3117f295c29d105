#pragma once
// The text views of the program on QScintilla: the HTML document editor
// (colouring and a line-number gutter) and the read-only code viewers.
//
// Texts go in and out as bytes through Scintilla's byte-level calls, so no
// byte is ever decoded and re-encoded; the screen shows their UTF-8 reading.
//
// Lines: the buffer split at LF, a CR right before the LF belonging to the
// break; a break at the very end starts no further line, and an empty
// buffer has no lines.

#include <QByteArray>
#include <QFont>
#include <Qsci/qsciscintilla.h>

namespace valtrove::ui {

class CodeView : public QsciScintilla {
    Q_OBJECT
public:
    enum class Mode { Editor, Viewer };
    enum class Language { None, Html, JavaScript };

    explicit CodeView(Mode mode, Language language = Language::None, QWidget* parent = nullptr);

    // 13-pixel "Courier New", or the nearest fixed-pitch face.
    static QFont textFont();

    void setScrollBarsVisible(bool visible);

    // The buffer exactly as held.
    QByteArray rawBytes() const;
    // Replaces the buffer with these bytes unchanged, in one call; empties
    // the edit history and puts the caret at the start.
    void loadRawBytes(const QByteArray& bytes);

    // Every line followed by `lineBreak`, the last one included.
    QByteArray textBytes(const QByteArray& lineBreak = QByteArrayLiteral("\r\n")) const;
    // Replaces the text, split into lines at CR LF, LF or CR and stored with
    // the view's end-of-line mode; otherwise as loadRawBytes(). A viewer
    // shows a line longer than MaxShownLine bytes cut short with an ellipsis
    // (laying out a line of megabytes takes the screen for many seconds);
    // textBytes() and wholeText() still give the whole text.
    void setTextBytes(const QByteArray& text);
    // The whole text as set, for copying: also the part a viewer cuts off.
    QString wholeText() const;

    static constexpr qsizetype MaxShownLine = 10000;

    int lineCount() const;
    QByteArray lineBytes(int line) const;  // 0-based, without its break

    // The first match of `needle` at or after `from`, letters compared
    // without regard to case (Windows-1252 lower-case mapping); -1 if none.
    int findNoCase(const QByteArray& needle, int from = 0) const;

    // Byte positions in the buffer.
    int caretPosition() const;
    int lineOfPosition(int position) const;
    int lineStart(int line) const;
    // Caret at the start of `line` (0-based), nothing selected, the line
    // brought to about the middle of the view when it is out of sight.
    void moveCaretToLineStart(int line);
    // The same for a byte position anywhere in a line.
    void moveCaretToPosition(int position);
    // Replaces the selection (or inserts at the caret) with the bytes as one
    // step of the edit history; the caret ends after them, nothing selected.
    void replaceSelectionBytes(const QByteArray& bytes);

    QByteArray lineBreakBytes() const;

protected:
    bool event(QEvent* event) override;

private:
    void updateGutterWidth();
    // A viewer's HTML lexer marks some valid markup as errors; those bytes
    // get the style of valid markup.
    void restyleValidMarkup(const QByteArray& bytes);
    // `text` with every line over MaxShownLine cut; null when none is.
    static QByteArray withLongLinesCut(const QByteArray& text);

    Mode m_mode;
    QByteArray m_whole;  // a viewer's whole text while it shows a cut one
};

}  // namespace valtrove::ui
