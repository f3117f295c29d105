// The pieces the editor is built from: byte-keeping code views and the
// sliding caption label.

#include <Qsci/qscilexerhtml.h>
#include <QVBoxLayout>

#include "test_support.h"
#include "ui/widgets/code_view.h"
#include "ui/widgets/sliding_label.h"
#include "ui/widgets/text_codec.h"

using valtrove::ui::CodeView;
using valtrove::ui::SlidingLabel;

namespace {

// Notes a watched widget's x each time it moves. Qt sends the Move event after the geometry has
// changed, so x() already gives the new position.
class MoveRecorder : public QObject {
public:
    QList<int> xs;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast has no check of its own, so the filter belongs on widgets only.
        if (event->type() == QEvent::Move)
            xs << static_cast<QWidget*>(watched)->x();
        // Returning false passes the event on, so the watched widget still handles its own moves.
        return false;
    }
};

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestEditorWidgets : public QObject {
    Q_OBJECT
private slots:
    void rawBytesSurviveEveryValue()
    {
        QByteArray bytes;
        // Two rounds give 512 bytes, so 0xFF followed by 0x00 is covered too. NUL, a lone CR and a
        // lone LF are all in there and must come back unchanged.
        for (int round = 0; round < 2; ++round)
            for (int c = 0; c < 256; ++c)
                bytes.append(static_cast<char>(c));
        CodeView view(CodeView::Mode::Viewer);
        view.loadRawBytes(bytes);
        QCOMPARE(view.rawBytes(), bytes);
        // Loading must not count as an edit, or undo could take the view back to before its
        // content was loaded.
        QVERIFY(!view.isUndoAvailable());
    }

    // A final break ends the last line and does not open another: "a\nb\n" counts 2 lines, not 3.
    // The text column is the content with every break as CRLF and one added at the end if it was
    // lacking, except that empty input stays empty.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray() << 0 << QByteArray();
        QTest::newRow("one empty line") << QByteArray("\r\n") << 1 << QByteArray("\r\n");
        QTest::newRow("final break") << QByteArray("a\nb\n") << 2 << QByteArray("a\r\nb\r\n");
        QTest::newRow("no final break") << QByteArray("a\r\nb") << 2 << QByteArray("a\r\nb\r\n");
        QTest::newRow("empty lines inside") << QByteArray("a\n\n\nb") << 4 << QByteArray("a\r\n\r\n\r\nb\r\n");
        // The explicit lengths are needed because a QByteArray built from a plain literal stops at
        // the first NUL. The 5 bytes a, NUL, b, LF, NUL grow to 8: LF becomes CRLF, and the last
        // line, a single NUL, gains a CRLF.
        QTest::newRow("nul bytes") << QByteArray("a\0b\n\0", 5) << 2 << QByteArray("a\0b\r\n\0\r\n", 8);
    }
    void lines()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, count);
        QFETCH(QByteArray, text);
        CodeView view(CodeView::Mode::Editor, CodeView::Language::Html);
        view.loadRawBytes(raw);
        QCOMPARE(view.lineCount(), count);
        QCOMPARE(view.textBytes(), text);
        QCOMPARE(view.textBytes("\n"), QByteArray(text).replace("\r\n", "\n"));
    }

    // The attributes and elements of the generated code, and a bare "&"
    // before a space, which HTML5 allows, are coloured as valid: no byte of
    // them in the lexer's styles for unknown tags and attributes.
    void generatedMarkupIsNotMarkedAsErrors_data()
    {
        QTest::addColumn<QByteArray>("markup");
        QTest::newRow("aria-label") << QByteArray("<select name=\"M\" aria-label=\"Pages\">");
        QTest::newRow("other aria") << QByteArray("<div aria-labelledby=\"a\" aria-hidden=\"true\" role=\"menu\">");
        QTest::newRow("data-menu-*") << QByteArray(
            "<select data-menu-open=\"top\" data-menu-prompt-again=\"1\" data-menu-width=\"90\" "
            "data-menu-color=\"red\" data-menu-background=\"blue\" data-menu-font-weight=\"bold\">");
        QTest::newRow("other data-*") << QByteArray("<p data-x=\"1\" data-long-name-here=\"2\">");
        QTest::newRow("button type") << QByteArray("<button type=\"button\" data-menu-go=\"1\">Go</button>");
        QTest::newRow("script src defer") << QByteArray("<script src=\"valtrove-menu.js\" defer></script>");
        QTest::newRow("noscript list") << QByteArray(
            "<noscript><ul aria-label=\"Pages\"><li><a href=\"a.html\">A</a></li></ul></noscript>");
        QTest::newRow("bare ampersand") << QByteArray("<p>Fish & chips &amp; more</p>");
    }

    void generatedMarkupIsNotMarkedAsErrors()
    {
        QFETCH(QByteArray, markup);
        CodeView view(CodeView::Mode::Viewer, CodeView::Language::Html);
        const QByteArray page = "<!DOCTYPE html>\n<html><body>\n" + markup + "\n</body></html>\n";
        // The length is read back from the view and not taken from page, since styles are looked
        // up by position in what the view holds.
        view.setTextBytes(page);
        // Styled to the end as painting would style it, which lexes only
        // what is not styled yet.
        const int length = int(view.rawBytes().size());
        // Lexes from 0 to the end of the document (-1), and only if some of it is still unstyled.
        if (view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < length)
            view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(int(view.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)), length);
        // Gathers the wrongly styled bytes, with one space for each gap between them, so a failure
        // prints the rejected pieces: "role menu" would mean two separate runs.
        QByteArray wrong;
        for (int i = 0; i < int(view.rawBytes().size()); ++i) {
            const int style = int(view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i));
            if (style == QsciLexerHTML::UnknownTag || style == QsciLexerHTML::UnknownAttribute)
                wrong += view.rawBytes().at(i);
            else if (!wrong.isEmpty() && !wrong.endsWith(' '))
                wrong += ' ';
        }
        QVERIFY2(wrong.trimmed().isEmpty(), wrong.constData());
    }

    void readOnlyViewerTakesText()
    {
        CodeView view(CodeView::Mode::Viewer, CodeView::Language::JavaScript);
        // A lone CR counts as a line break here, so this is two lines. Line numbers start at 0,
        // and lineBytes leaves the break out.
        view.setTextBytes("x\ry\n");
        QCOMPARE(view.textBytes(), QByteArray("x\r\ny\r\n"));
        QCOMPARE(view.lineBytes(1), QByteArray("y"));
        QVERIFY(view.isReadOnly());
    }

    // Position is the byte offset of the leftmost match, or -1 for none. In "<html><head>" the
    // first tag fills offsets 0 to 5, so "<head" is found at 6.
    void findNoCase_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<int>("position");
        QTest::newRow("lower") << QByteArray("<html><head>") << QByteArray("<head") << 6;
        QTest::newRow("upper") << QByteArray("<HTML><HEAD>") << QByteArray("<head") << 6;
        QTest::newRow("mixed needle") << QByteArray("x <bOdY>") << QByteArray("<BoDy") << 2;
        QTest::newRow("leftmost") << QByteArray("<Head><head>") << QByteArray("<head") << 0;
        QTest::newRow("letter first") << QByteArray("xxHEADhead") << QByteArray("head") << 2;
        QTest::newRow("at the very end") << QByteArray("abc<body") << QByteArray("<body") << 3;
        QTest::newRow("cut short") << QByteArray("abc<bod") << QByteArray("<body") << -1;
        // From here on, case pairs follow Windows-1252. 0xC9 and 0xE9 lie 0x20 apart as ASCII
        // letters do, but 0x8A and 0x9A are 0x10 apart and 0x9F and 0xFF are 0x60 apart, so
        // flipping one bit would not do.
        QTest::newRow("high bytes fold") << QByteArray("a\xC9z") << QByteArray("\xE9z") << 1;
        QTest::newRow("s caron folds") << QByteArray("x\x8A") << QByteArray("\x9A") << 1;
        QTest::newRow("y diaeresis folds") << QByteArray("\x9F") << QByteArray("\xFF") << 0;
        // These two signs, like "[" and "{" in the next row, also differ by exactly 0x20 but are
        // not a case pair, so they must not match.
        QTest::newRow("times sign is no letter") << QByteArray("\xD7") << QByteArray("\xF7") << -1;
        QTest::newRow("no folding across ascii") << QByteArray("[head") << QByteArray("{head") << -1;
        QTest::newRow("after nul") << QByteArray("\0<head", 6) << QByteArray("<HEAD") << 1;
    }
    void findNoCase()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, needle);
        QFETCH(int, position);
        CodeView view(CodeView::Mode::Editor);
        view.loadRawBytes(text);
        QCOMPARE(view.findNoCase(needle), position);
    }

    // Every byte is one character; 0x80..0x9F are the code page's own, the
    // five it leaves unassigned read as the C1 control of that number.
    void windows1252Decoding()
    {
        QByteArray bytes;
        for (int c = 0; c < 256; ++c)
            bytes.append(static_cast<char>(c));
        const QString text = valtrove::ui::fromWindows1252(bytes);
        // One character per byte, NUL included, is what lets the checks below index the text by
        // byte value.
        QCOMPARE(text.size(), 256);
        const QList<QPair<int, char16_t>> samples{{0x41, u'A'},      {0x80, u'\u20AC'}, {0x81, u'\u0081'},
                                                  {0x8A, u'\u0160'}, {0x9D, u'\u009D'}, {0x9F, u'\u0178'},
                                                  {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'}};
        for (const auto& [byte, character] : samples)
            QCOMPARE(text[byte].unicode(), character);
        for (int c = 0; c < 0x80; ++c)
            QCOMPARE(text[c].unicode(), char16_t(c));
        for (int c = 0xA0; c < 0x100; ++c)
            QCOMPARE(text[c].unicode(), char16_t(c));
        // Project texts that are not UTF-8 are read this way.
        QCOMPARE(valtrove::ui::textFromBytes("Caf\xE9 \x80"), QStringLiteral("Caf\u00E9 \u20AC"));
        // 0xC3 0xA9 is valid UTF-8 and gives one character; read as Windows-1252 it would give
        // two. In the text above, 0xE9 before a space is not valid UTF-8, which brings in the
        // other reading.
        QCOMPARE(valtrove::ui::textFromBytes("Caf\xC3\xA9"), QStringLiteral("Caf\u00E9"));
    }

    void labelSlidesInSevenPixelsAStep()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* layout = new QVBoxLayout(&parent);
        layout->setContentsMargins(20, 10, 10, 10);
        auto* label = new SlidingLabel(QStringLiteral("Caption <head> "), &parent);
        layout->addWidget(label);
        layout->addStretch();
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QVERIFY(label->isHidden());
        // The resting place is taken while the label is still hidden; its x is the layout's left
        // margin of 20.
        const QPoint place = label->pos();
        QCOMPARE(place.x(), 20);

        label->startSliding();
        QVERIFY(label->isVisible());
        QCOMPARE(label->x(), -label->width());  // just outside the parent's left edge
        // Installed after the slide has started, so the jump to the starting point is not
        // recorded. It is declared after parent and so destroyed before the label, and Qt drops a
        // destroyed filter by itself.
        MoveRecorder recorder;
        label->installEventFilter(&recorder);
        // Runs the event loop while waiting, which lets the label move.
        QTRY_VERIFY(!label->isSliding());
        QCOMPARE(label->pos(), place);
        // Rules out a single jump to the end, and keeps the loop below from passing on an empty
        // list.
        QVERIFY(recorder.xs.size() > 3);
        // Steps count from -width, so x + width is a multiple of the step, except at the resting
        // place. With a width of 100 and a step of 7, x runs -100, -93 and so on up to 19, and the
        // last move to 20 is shorter.
        for (int x : recorder.xs)
            QVERIFY2((x + label->width()) % SlidingLabel::StepPixels == 0 || x == place.x(),
                     qPrintable(QString::number(x)));
        QCOMPARE(label->text(), QStringLiteral("Caption <head> "));

        // A second slide starts from the left again. finishSliding must then put the label in
        // place at once, as no event loop runs before the checks.
        label->startSliding();
        QVERIFY(label->x() < 0);
        label->finishSliding();
        QCOMPARE(label->pos(), place);
        QVERIFY(!label->isSliding());
    }
};

VALTROVE_TEST_RUN(TestEditorWidgets)
#include "test_editor_widgets.moc"
