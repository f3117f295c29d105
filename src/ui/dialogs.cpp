/*
 * Puts up modal Qt boxes and dialogs and turns their results into plain values, or answers from
 * scripted queues when test mode is on. One shared state object holds the mode, the queues and the
 * recorded messages, and each asking call checks the mode before it builds a window. A test
 * therefore switches the mode on and queues its answers before it runs the code that asks. File
 * names pass through one helper for opening and saving; saving adds the suffix and the questions
 * about replacing or creating.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QQueue>

namespace valtrove::ui {

namespace {

// Queues are first in, first out. In the optional ones a queued nullopt is a scripted cancel,
// which is distinct from an empty queue.
struct SeamState {
    bool testMode = false;
    QQueue<QString> fileNames;
    QQueue<std::optional<QColor>> colors;
    QQueue<bool> answers;
    QQueue<Dialogs::SaveChoice> saveChoices;
    QQueue<std::optional<int>> choices;
    QList<RecordedMessage> messages;
    FileDialogOptions lastFileDialog;
};

// The state is built on first use and lives until the program ends, so queued answers and messages
// carry over from one test to the next unless they are taken.
SeamState& seam()
{
    static SeamState state;
    return state;
}

QString appTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Valtrove") : name;
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    if (seam().testMode) {
        seam().messages.append({icon, title, text});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

// Runs one file dialog (or takes the test's answer); empty when cancelled.
QString askFileName(QWidget* parent, const FileDialogOptions& options, QFileDialog::AcceptMode mode)
{
    // Stored before the mode check, so lastFileDialog() reflects real dialogs as well as scripted
    // ones.
    seam().lastFileDialog = options;
    if (seam().testMode)
        return seam().fileNames.isEmpty() ? QString() : seam().fileNames.dequeue();

    QFileDialog dialog(parent, options.caption);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt's option is the negative one, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    dialog.setNameFilters(Dialogs::toQtFilter(options.filter).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(options.defaultSuffix);
    dialog.setSizeGripEnabled(true);
    if (!options.proposedName.isEmpty())
        dialog.selectFile(options.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString Dialogs::toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");  // every file, with or without a dot
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result.join(QStringLiteral(";;"));
}

// An empty name stays empty, so a cancelled dialog still reads as cancelled. With suffix "txt",
// "report" becomes "report.txt", while "report.v2" is kept because "v2" already counts as its
// suffix.
QString Dialogs::withDefaultSuffix(const QString& fileName, const QString& suffix)
{
    if (fileName.isEmpty() || suffix.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

QString Dialogs::openFileName(QWidget* parent, const FileDialogOptions& options)
{
    return askFileName(parent, options, QFileDialog::AcceptOpen);
}

QString Dialogs::saveFileName(QWidget* parent, const FileDialogOptions& options)
{
    for (;;) {
        const QString name = withDefaultSuffix(askFileName(parent, options, QFileDialog::AcceptSave),
                                               options.defaultSuffix);
        if (name.isEmpty())
            return name;
        // Tested on the completed name, so typing "report" asks about "report.txt". A name either
        // exists or does not, so at most one of the two questions below is asked in a pass.
        const bool exists = QFileInfo::exists(name);
        // The real dialog asks about replacing by itself.
        if (exists && options.confirmOverwrite && seam().testMode
            && !question(parent, options.caption,
                         QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name)))
            return QString();
        if (!exists && options.confirmCreate
            && !question(parent, options.caption,
                         QStringLiteral("%1\nThis file does not exist.\nDo you want to create it?").arg(name))) {
            // In test mode a refusal ends the call as a cancel and leaves any further queued names
            // for later dialogs.
            if (seam().testMode)
                return QString();
            continue;  // back to the dialog, as a refused name asks again
        }
        return name;
    }
}

std::optional<QColor> Dialogs::standardColor(QWidget* parent, const QColor& initial)
{
    if (seam().testMode)
        return takeNextColor();
    // Qt reports a cancelled colour dialog as an invalid colour, which becomes nullopt here.
    const QColor color = QColorDialog::getColor(initial, parent, QString(), QColorDialog::DontUseNativeDialog);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<int> Dialogs::chooseItem(QWidget* parent, const QString& title, const QString& label,
                                       const QStringList& items)
{
    if (seam().testMode) {
        seam().messages.append({QMessageBox::NoIcon, title, label + QLatin1Char('\n') + items.join(QLatin1Char('\n'))});
        const std::optional<int> choice = seam().choices.isEmpty() ? std::nullopt : seam().choices.dequeue();
        // A scripted index outside the list counts as a cancel: with three items, 0 to 2 pass,
        // while -1 and 3 give nullopt.
        if (choice && (*choice < 0 || *choice >= items.size()))
            return std::nullopt;
        return choice;
    }
    bool ok = false;
    const QString picked = QInputDialog::getItem(parent, title, label, items, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    // Qt returns the picked text, not its position, so the index is that of the first item with
    // this text. Callers need distinct items to tell them apart.
    const qsizetype index = items.indexOf(picked);
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

void Dialogs::information(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::NoIcon, appTitle(), text);
}

void Dialogs::error(QWidget* parent, const QString& title, const QString& text)
{
    showBox(parent, QMessageBox::Critical, title, text);
}

bool Dialogs::question(QWidget* parent, const QString& title, const QString& text)
{
    if (seam().testMode) {
        seam().messages.append({QMessageBox::Question, title, text});
        return seam().answers.isEmpty() ? true : seam().answers.dequeue();
    }
    // Yes is the default button; any other result, such as closing the box, is false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

Dialogs::SaveChoice Dialogs::askToSave(QWidget* parent, const QString& title, const QString& text)
{
    if (seam().testMode) {
        seam().messages.append({QMessageBox::Question, title, text});
        return seam().saveChoices.isEmpty() ? SaveChoice::Cancel : seam().saveChoices.dequeue();
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    // Closing the box arrives here too, through the escape button set above, so work is discarded
    // only on an explicit Discard.
    default:
        return SaveChoice::Cancel;
    }
}

// Switching the mode leaves the queues and recorded messages as they are.
void Dialogs::setTestMode(bool on) { seam().testMode = on; }
bool Dialogs::testMode() { return seam().testMode; }
void Dialogs::setNextFileName(const QString& fileName) { seam().fileNames.enqueue(fileName); }
void Dialogs::setNextColor(std::optional<QColor> color) { seam().colors.enqueue(color); }
void Dialogs::setNextAnswer(bool yes) { seam().answers.enqueue(yes); }
void Dialogs::setNextSaveChoice(SaveChoice choice) { seam().saveChoices.enqueue(choice); }
void Dialogs::setNextChoice(std::optional<int> index) { seam().choices.enqueue(index); }
FileDialogOptions Dialogs::lastFileDialog() { return seam().lastFileDialog; }

// Removes the colour it returns, from the same queue standardColor() uses in test mode, so a
// direct call uses up an answer.
std::optional<QColor> Dialogs::takeNextColor()
{
    return seam().colors.isEmpty() ? std::nullopt : seam().colors.dequeue();
}

QList<RecordedMessage> Dialogs::takeMessages()
{
    QList<RecordedMessage> messages;
    // The swap hands over the list and leaves the shared one empty, so each message is returned
    // once.
    messages.swap(seam().messages);
    return messages;
}

}  // namespace valtrove::ui
