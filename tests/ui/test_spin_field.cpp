/*
 * Drives a SpinField by keys, wheel, mouse, focus change and setText, then checks its text, its
 * 64-bit value and how often valueChanged fires. Qt Test runs a slot once per row of the slot with
 * the same name plus _data, and QTEST compares a result with the named column of the current row.
 * The tests that count signals set the start text before they attach the spy, so that set-up
 * change is not counted. Input goes to the field itself; its inner line edit is looked up only to
 * select the text, so that typing replaces it.
 */
#include <QLineEdit>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

#include "test_support.h"
#include "ui/widgets/spin_field.h"

using valtrove::ui::SpinField;

class TestSpinField : public QObject {
    Q_OBJECT

    static QLineEdit* editorOf(SpinField& field) { return field.findChild<QLineEdit*>(); }

    // Asks the style where it draws one of the two step buttons, in the field's own coordinates,
    // so a click can be aimed at it under whatever style runs the test.
    static QRect buttonRect(SpinField& field, QStyle::SubControl button)
    {
        QStyleOptionSpinBox option;
        option.initFrom(&field);
        option.rect = field.rect();
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
        // Both directions are marked as enabled and a frame is assumed, whatever value the field
        // holds, so the rectangle depends only on the style and the field's size.
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        option.frame = true;
        return field.style()->subControlRect(QStyle::CC_SpinBox, &option, button, &field);
    }

private slots:
    void typing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("changes");
        // The value follows the typing key by key: 5 becomes 1 and then 12, hence two changes.
        QTest::newRow("number") << "5"
                                << "12"
                                << "12" << qint64(12) << 2;
        // The sign alone changes nothing, "+0" gives 0, "+00" is still 0 and "+007" gives 7: two
        // changes. The text loses its sign and zeros only when Return ends the edit.
        QTest::newRow("sign and zeros reformatted") << "5"
                                                    << "+007"
                                                    << "7" << qint64(7) << 2;
        QTest::newRow("negative") << "5"
                                  << "-3"
                                  << "-3" << qint64(-3) << 1;
        QTest::newRow("letters refused") << "5"
                                         << "a1b."
                                         << "1" << qint64(1) << 1;
        // A sign alone is no number, so the value stays 5 while it is typed and the text returns
        // to 5 at the end, without a signal.
        QTest::newRow("lone minus puts back") << "5"
                                              << "-"
                                              << "5" << qint64(5) << 0;
        QTest::newRow("lone plus puts back") << "-8"
                                             << "+"
                                             << "-8" << qint64(-8) << 0;
        QTest::newRow("stray sign puts back") << "5"
                                              << "4-"
                                              << "4" << qint64(4) << 1;
        // The backspace deletes the selected text. An empty field is a state of its own: it reads
        // as 0 but shows no "0".
        QTest::newRow("emptied stays empty") << "5"
                                             << "\b"
                                             << "" << qint64(0) << 1;
        QTest::newRow("same value is no change") << "5"
                                                 << "5"
                                                 << "5" << qint64(5) << 0;
        // The typed number is 2^63, one above the largest qint64. The first 18 digits give 18
        // different values, each a change; the 19th would overflow and leaves text and value as
        // they were.
        QTest::newRow("too large is not a number") << "5"
                                                   << "9223372036854775808"
                                                   << "922337203685477580" << qint64(922337203685477580LL) << 18;
    }
    void typing()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        SpinField field;
        field.show();
        field.setText(start);
        QSignalSpy spy(&field, &SpinField::valueChanged);
        // With everything selected, the first accepted key replaces the start text instead of
        // adding to it.
        editorOf(field)->selectAll();
        QTest::keyClicks(&field, typed);
        // Return ends the edit, which is when an unfinished text is put back or reformatted.
        QTest::keyClick(&field, Qt::Key_Return);
        QTEST(field.text(), "text");
        QTEST(field.value(), "value");
        QTEST(int(spy.count()), "changes");
        // The last signal must carry the final value; rows without a change have no signal to look
        // at.
        if (!spy.isEmpty())
            QCOMPARE(spy.last().at(0).value<qint64>(), field.value());
    }

    // Losing the focus must end an edit just as Return does: the lone minus gives way to the 3
    // that stood there before.
    void leavingTheFieldFinishesTheEdit()
    {
        QWidget window;
        auto* field = new SpinField(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        // Focus moves between widgets only in an active window, so without this wait the setFocus
        // calls below might have no effect.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setText("3");
        field->setFocus();
        editorOf(*field)->selectAll();
        QTest::keyClicks(field, "-");
        other->setFocus();
        QTRY_COMPARE(field->text(), QStringLiteral("3"));
    }

    void stepping_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        // An empty field steps as if it held 0: up gives 1 and down gives -1.
        QTest::newRow("up key from empty") << ""
                                           << "up key"
                                           << "1";
        QTest::newRow("down key from empty") << ""
                                             << "down key"
                                             << "-1";
        QTest::newRow("up key to zero") << "-1"
                                        << "up key"
                                        << "0";
        QTest::newRow("wheel up") << "41"
                                  << "wheel up"
                                  << "42";
        QTest::newRow("wheel down") << "0"
                                    << "wheel down"
                                    << "-1";
        QTest::newRow("up button") << "9"
                                   << "up button"
                                   << "10";
        QTest::newRow("down button") << "9"
                                     << "down button"
                                     << "8";
        // The start is the largest qint64. A step up must stay there and not wrap round to a
        // negative number, and it sends no signal.
        QTest::newRow("stops at the top") << "9223372036854775807"
                                          << "up key"
                                          << "9223372036854775807";
    }
    void stepping()
    {
        QFETCH(QString, start);
        QFETCH(QString, how);
        SpinField field;
        field.resize(120, 28);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.setText(start);
        QSignalSpy spy(&field, &SpinField::valueChanged);
        if (how == "up key" || how == "down key") {
            QTest::keyClick(&field, how == "up key" ? Qt::Key_Up : Qt::Key_Down);
        } else if (how.startsWith("wheel")) {
            const QPoint at = field.rect().center();
            // An angle delta of 120 is one notch of a common mouse wheel, so the event stands for
            // exactly one step, up or down by its sign.
            QWheelEvent wheel(at, field.mapToGlobal(at), QPoint(), QPoint(0, how == "wheel up" ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&field, &wheel);
        } else {
            const QRect button = buttonRect(field, how == "up button" ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown);
            // A style that has no such button gives an empty rectangle, and a click at its centre
            // would prove nothing.
            QVERIFY(button.isValid());
            QTest::mouseClick(&field, Qt::LeftButton, Qt::NoModifier, button.center());
        }
        QTEST(field.text(), "text");
        QCOMPARE(field.value(), field.text().toLongLong());
        // One step means one signal, and none where the text stays as it was, as at the top of the
        // range.
        QCOMPARE(spy.count(), start == field.text() ? 0 : 1);
    }

    // The field holds 7 before each row. A text that is refused leaves 7 in place without a
    // signal, and a text that is another spelling of 7 sends none either.
    void setTextTakesOnlyIntegers_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("changes");
        QTest::newRow("plain") << "0"
                               << "0" << qint64(0) << 1;
        QTest::newRow("reformatted") << "+007"
                                     << "7" << qint64(7) << 0;
        QTest::newRow("minus zero") << "-0"
                                    << "0" << qint64(0) << 1;
        // Unlike a word, the empty text is accepted: it clears the field, and the value goes from
        // 7 to 0.
        QTest::newRow("empty") << ""
                               << "" << qint64(0) << 1;
        QTest::newRow("word ignored") << "abc"
                                      << "7" << qint64(7) << 0;
        QTest::newRow("sign alone ignored") << "-"
                                            << "7" << qint64(7) << 0;
        // QString::toLongLong skips blanks around a number, so this row checks that the field is
        // stricter than that conversion.
        QTest::newRow("blank ignored") << " 3"
                                       << "7" << qint64(7) << 0;
    }
    void setTextTakesOnlyIntegers()
    {
        QFETCH(QString, given);
        SpinField field;
        field.setText("7");
        QSignalSpy spy(&field, &SpinField::valueChanged);
        field.setText(given);
        QTEST(field.text(), "text");
        QTEST(field.value(), "value");
        QTEST(int(spy.count()), "changes");
    }
};

VALTROVE_TEST_MAIN(TestSpinField)
#include "test_spin_field.moc"
