#include "ui/widgets/code_view.h"

#include <QAction>
#include <QKeyEvent>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "core/page_text.h"

#include "ui/widgets/text_codec.h"
#include "ui/widgets/theme.h"

namespace valtrove::ui {

namespace {

// Calls that take a length work on any byte, NUL included.
void appendBytes(QsciScintilla* view, const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        view->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
}

// Byte to lower case as Windows-1252 reads it: a byte whose character has
// a lower-case form in the code page maps to that form's byte.
struct LowerTable {
    unsigned char map[256];
    LowerTable() : map()
    {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int c = 0; c < 256; ++c)
            bytes[c] = static_cast<char>(c);
        const QString characters = fromWindows1252(bytes);
        for (int c = 0; c < 256; ++c) {
            map[c] = static_cast<unsigned char>(c);
            const qsizetype lower = characters.indexOf(characters[c].toLower());
            if (lower >= 0)
                map[c] = static_cast<unsigned char>(lower);
        }
    }
};

const LowerTable& lowerTable()
{
    static const LowerTable table;
    return table;
}

// Scintilla's HTML lexer, knowing also the HTML5 elements and attributes,
// the ARIA ones and the data- attributes of the generated code: the lexer
// colours names missing from its list as errors.
class MarkupLexer : public QsciLexerHTML {
public:
    using QsciLexerHTML::QsciLexerHTML;

    const char* keywords(int set) const override
    {
        if (set != 1)
            return QsciLexerHTML::keywords(set);
        static const std::string words = std::string(QsciLexerHTML::keywords(1)) + " " + newerWords;
        return words.c_str();
    }

private:
    static constexpr const char* newerWords =
        "article aside audio bdi canvas data datalist details dialog figcaption figure footer header main mark "
        "meter nav output picture progress search section slot source summary template time track video wbr "
        "async autocomplete autofocus autoplay contenteditable controls crossorigin decoding defer download "
        "draggable enterkeyhint form formaction hidden inert inputmode integrity is itemid itemprop itemref "
        "itemscope itemtype list loading loop max min minlength muted multiple nonce pattern placeholder "
        "playsinline poster preload referrerpolicy required reversed role sandbox sizes spellcheck srcset step "
        "translate wrap "
        "aria-activedescendant aria-atomic aria-autocomplete aria-braillelabel aria-brailleroledescription "
        "aria-busy aria-checked aria-colcount aria-colindex aria-colindextext aria-colspan aria-controls "
        "aria-current aria-describedby aria-description aria-details aria-disabled aria-dropeffect "
        "aria-errormessage aria-expanded aria-flowto aria-grabbed aria-haspopup aria-hidden aria-invalid "
        "aria-keyshortcuts aria-label aria-labelledby aria-level aria-live aria-modal aria-multiline "
        "aria-multiselectable aria-orientation aria-owns aria-placeholder aria-posinset aria-pressed "
        "aria-readonly aria-relevant aria-required aria-roledescription aria-rowcount aria-rowindex "
        "aria-rowindextext aria-rowspan aria-selected aria-setsize aria-sort aria-valuemax aria-valuemin "
        "aria-valuenow aria-valuetext "
        "data-menu-open data-menu-prompt-again data-menu-width data-menu-color data-menu-background "
        "data-menu-font-weight data-menu-go";
};

}  // namespace

CodeView::CodeView(Mode mode, Language language, QWidget* parent) : QsciScintilla(parent), m_mode(mode)
{
    setUtf8(true);
    const QFont font = textFont();
    setFont(font);
    QsciLexer* lexer = nullptr;
    if (language == Language::Html)
        lexer = new MarkupLexer(this);
    else if (language == Language::JavaScript)
        lexer = new QsciLexerJavaScript(this);
    if (lexer) {
        lexer->setDefaultFont(font);
        lexer->setFont(font);
        setLexer(lexer);
    }

    setMarginWidth(1, 0);  // no symbol margin
    if (mode == Mode::Editor) {
        setMarginLineNumbers(0, true);
        QFont gutterFont(QStringLiteral("Terminal"));
        gutterFont.setStyleHint(QFont::TypeWriter);
        gutterFont.setPointSizeF(11 * 72.0 / 96);
        setMarginsFont(gutterFont);
        connect(this, &QsciScintilla::linesChanged, this, &CodeView::updateGutterWidth);
        updateGutterWidth();
        setEolMode(EolWindows);
        // Colour a large page in the background, so a jump to its end does
        // not wait for the whole page to be coloured first.
        SendScintilla(SCI_SETIDLESTYLING, SC_IDLESTYLING_ALL);
    } else {
        setMarginWidth(0, 0);
        setReadOnly(true);
        setCaretLineVisible(false);
        setEolMode(EolWindows);
    }
    ApplyCodeColors(this, lexer, palette());
    // A frame in the highlight colour shows which view has the focus.
    setStyleSheet(QStringLiteral("QsciScintilla:focus { border: 2px solid palette(highlight); }"));
}

QFont CodeView::textFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Scintilla sizes its styles in points: 13 pixels on a 96-dpi screen.
    font.setPointSizeF(13 * 72.0 / 96);
    return font;
}

void CodeView::setScrollBarsVisible(bool visible)
{
    SendScintilla(SCI_SETHSCROLLBAR, static_cast<unsigned long>(visible));
    SendScintilla(SCI_SETVSCROLLBAR, static_cast<unsigned long>(visible));
}

QByteArray CodeView::rawBytes() const
{
    const long length = SendScintilla(SCI_GETTEXTLENGTH);
    if (length <= 0)
        return QByteArray();
    const auto* data = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArray(data, length);
}

void CodeView::loadRawBytes(const QByteArray& bytes)
{
    m_whole = QByteArray();
    // The edit history would only keep a copy of the text to throw away.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0ul);
    // Read-only views refuse every change, loading included.
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    SendScintilla(SCI_CLEARALL);
    appendBytes(this, bytes);
    setReadOnly(readOnly);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1ul);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_GOTOPOS, 0ul);
    SendScintilla(SCI_SETXOFFSET, 0ul);
    if (m_mode == Mode::Viewer)
        restyleValidMarkup(bytes);
}

QByteArray CodeView::textBytes(const QByteArray& lineBreak) const
{
    const long length = m_whole.isNull() ? SendScintilla(SCI_GETTEXTLENGTH) : long(m_whole.size());
    if (length <= 0)
        return QByteArray();
    const auto* data = m_whole.isNull() ? static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER))
                                        : m_whole.constData();

    QByteArray out;
    out.reserve(length + length / 16 + lineBreak.size());
    core::AppendPageLines(out, std::string_view(data, static_cast<size_t>(length)),
                          std::string_view(lineBreak.constData(), static_cast<size_t>(lineBreak.size())));
    return out;
}

void CodeView::setTextBytes(const QByteArray& text)
{
    const QByteArray eol = lineBreakBytes();
    QByteArray normal;
    normal.reserve(text.size() + text.size() / 16);
    const char* p = text.constData();
    const char* const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        if (c == '\r') {
            if (p < end && *p == '\n')
                ++p;
            normal.append(eol);
        } else if (c == '\n') {
            normal.append(eol);
        } else {
            normal.append(c);
        }
    }
    if (m_mode == Mode::Viewer) {
        const QByteArray shown = withLongLinesCut(normal);
        if (!shown.isNull()) {
            loadRawBytes(shown);
            m_whole = normal;
            return;
        }
    }
    loadRawBytes(normal);
}

void CodeView::restyleValidMarkup(const QByteArray& bytes)
{
    if (!qobject_cast<QsciLexerHTML*>(lexer()))
        return;
    // Where the lexer may have seen an error that is none: a bare "&"
    // before a space, which HTML5 allows, and data- and aria- attributes
    // its list does not name.
    QList<std::pair<qsizetype, qsizetype>> places;
    for (qsizetype at = bytes.indexOf("& "); at >= 0; at = bytes.indexOf("& ", at + 1))
        places.append({at, 2});
    for (const char* prefix : {"data-", "aria-"}) {
        for (qsizetype at = bytes.indexOf(prefix); at >= 0; at = bytes.indexOf(prefix, at + 1)) {
            qsizetype end = at;
            while (end < bytes.size()
                   && (std::isalnum(static_cast<unsigned char>(bytes[end])) || std::strchr("-_.:", bytes[end])))
                ++end;
            places.append({at, end - at});
        }
    }
    if (places.isEmpty())
        return;
    // Coloured to the end, so no later lexing goes over the places again.
    SendScintilla(SCI_COLOURISE, 0ul, -1l);
    for (const auto& [at, length] : places) {
        const long style = SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(at));
        int valid = -1;
        if (style == QsciLexerHTML::UnknownTag && bytes[at] == '&')
            valid = QsciLexerHTML::Default;
        else if (style == QsciLexerHTML::UnknownAttribute)
            valid = QsciLexerHTML::Attribute;
        if (valid < 0)
            continue;
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(at), 0l);
        SendScintilla(SCI_SETSTYLING, static_cast<unsigned long>(length), static_cast<long>(valid));
    }
    // Styling moved the lexer's mark back; all is styled.
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(bytes.size()), 0l);
}

QString CodeView::wholeText() const { return m_whole.isNull() ? text() : QString::fromUtf8(m_whole); }

QByteArray CodeView::withLongLinesCut(const QByteArray& text)
{
    static const QByteArray ellipsis = QByteArrayLiteral("\xE2\x80\xA6");
    QByteArray shown;
    bool cut = false;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        if (end - from > MaxShownLine) {
            if (!cut) {
                shown = text.left(from);
                cut = true;
            }
            qsizetype at = from + MaxShownLine;
            // Not inside a character: back to the start of the one cut.
            while (at > from && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                --at;
            shown.append(text.constData() + from, at - from);
            shown.append(ellipsis);
            // The line keeps its break, a CR before the LF included.
            if (end < text.size() && text[end - 1] == '\r')
                shown.append('\r');
        } else if (cut) {
            shown.append(text.constData() + from, end - from);
        }
        if (cut && end < text.size())
            shown.append('\n');
        from = end + 1;
    }
    return cut ? shown : QByteArray();
}

int CodeView::lineCount() const
{
    const long length = SendScintilla(SCI_GETTEXTLENGTH);
    if (length <= 0)
        return 0;
    const int lines = static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
    // A break at the very end leaves an empty piece that is no line.
    return lineStart(lines - 1) == length ? lines - 1 : lines;
}

QByteArray CodeView::lineBytes(int line) const
{
    if (line < 0 || line >= lineCount())
        return QByteArray();
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const auto* data = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArray(data + start, end - start);
}

int CodeView::findNoCase(const QByteArray& needle, int from) const
{
    const long length = SendScintilla(SCI_GETTEXTLENGTH);
    if (needle.isEmpty() || from < 0 || length - from < needle.size())
        return -1;
    const auto* data = static_cast<const unsigned char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    const LowerTable& Lower = lowerTable();
    const auto* folded = reinterpret_cast<const unsigned char*>(needle.constData());
    QByteArray lowerNeedle(needle.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < needle.size(); ++i)
        lowerNeedle[i] = static_cast<char>(Lower.map[folded[i]]);
    folded = reinterpret_cast<const unsigned char*>(lowerNeedle.constData());
    const unsigned char first = folded[0];
    const qsizetype rest = needle.size() - 1;
    // A first byte that only maps to itself (such as "<") can be found with
    // memchr; otherwise every position is tried.
    bool onlyItself = true;
    for (int c = 0; c < 256 && onlyItself; ++c)
        onlyItself = !(c != first && Lower.map[c] == first);
    const unsigned char* const last = data + length - needle.size();
    const unsigned char* p = data + from;
    while (p <= last) {
        if (onlyItself) {
            p = static_cast<const unsigned char*>(std::memchr(p, first, static_cast<size_t>(last - p + 1)));
            if (!p)
                return -1;
        } else if (Lower.map[*p] != first) {
            ++p;
            continue;
        }
        qsizetype i = 0;
        while (i < rest && Lower.map[p[1 + i]] == folded[1 + i])
            ++i;
        if (i == rest)
            return static_cast<int>(p - data);
        ++p;
    }
    return -1;
}

int CodeView::caretPosition() const { return static_cast<int>(SendScintilla(SCI_GETCURRENTPOS)); }

int CodeView::lineOfPosition(int position) const
{
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

int CodeView::lineStart(int line) const
{
    return static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

void CodeView::moveCaretToLineStart(int line) { moveCaretToPosition(lineStart(line)); }

void CodeView::moveCaretToPosition(int position)
{
    const int line = lineOfPosition(position);
    const int first = static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const int onScreen = static_cast<int>(SendScintilla(SCI_LINESONSCREEN));
    const int visible = static_cast<int>(SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line)));
    if (visible < first || visible >= first + onScreen)
        SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(qMax(0, visible - onScreen / 2)));
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(position));
}

void CodeView::replaceSelectionBytes(const QByteArray& bytes)
{
    beginUndoAction();
    SendScintilla(SCI_TARGETFROMSELECTION);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    const long after = SendScintilla(SCI_GETTARGETEND);
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(after));
    endUndoAction();
}

QByteArray CodeView::lineBreakBytes() const
{
    switch (eolMode()) {
    case EolUnix:
        return QByteArrayLiteral("\n");
    case EolMac:
        return QByteArrayLiteral("\r");
    default:
        return QByteArrayLiteral("\r\n");
    }
}

bool CodeView::event(QEvent* event)
{
    // The window's menu shortcuts come before the editor's own key bindings:
    // leaving the override unaccepted lets the window's action take the key.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        const auto actions = window()->findChildren<QAction*>();
        for (const QAction* action : actions) {
            if (action->isEnabled() && action->shortcuts().contains(pressed)) {
                event->ignore();
                return true;
            }
        }
    }
    // Tab types a tab in the text; Ctrl+Tab and Ctrl+Shift+Tab leave it for
    // the next or previous control, as in Qt's own text widgets.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(!back);  // the view itself keeps Tab for the text
            return true;
        }
    }
    // Colours follow the palette; the caret line marks the focus.
    if (event->type() == QEvent::PaletteChange)
        ApplyCodeColors(this, lexer(), palette());
    else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        setCaretLineVisible(event->type() == QEvent::FocusIn);
    return QsciScintilla::event(event);
}

void CodeView::updateGutterWidth()
{
    const int digits = QString::number(qMax(1, lines())).size();
    setMarginWidth(0, QString(qMax(3, digits) + 1, QLatin1Char('0')));
}

}  // namespace valtrove::ui
