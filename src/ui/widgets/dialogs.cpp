/*
 * Shows the program's file, colour and message dialogs, or answers them from queues filled
 * beforehand. All state sits in the one object behind next(): a queue for each kind of answer, the
 * recorded messages and the options of the last file dialog. A dialog function takes the front of
 * its queue and builds a real dialog only when that queue is empty. Message boxes and item choices
 * are recorded before the queue is looked at, so the record is the same whether or not anything
 * was shown.
 */
#include "ui/widgets/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QQueue>

namespace valtrove::ui {

namespace {

constexpr qsizetype KeptMessages = 100;

// One queue for each kind of answer, so an answer meant for a save question cannot be used up by a
// yes/no question that comes first. In colors and choices an empty optional is itself an answer
// and means cancel.
struct NextAnswers {
    QQueue<QString> fileNames;
    QQueue<std::optional<QColor>> colors;
    QQueue<QMessageBox::StandardButton> acknowledgements;  // Ok
    QQueue<QMessageBox::StandardButton> answers;           // Yes, No
    QQueue<QMessageBox::StandardButton> saveChoices;       // Save, Discard, Cancel
    QQueue<Dialogs::ReplaceChoice> replaceChoices;
    QQueue<std::optional<int>> choices;
    QList<RecordedMessage> messages;
    FileDialogOptions lastFileDialog;
};

NextAnswers& next()
{
    // Built on first use and kept until the program ends, so answers left over from one use reach
    // the next dialog of their kind unless clearNextAnswers runs.
    static NextAnswers state;
    return state;
}

void record(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QList<RecordedMessage>& messages = next().messages;
    messages.append({icon, title, text});
    // The oldest message goes first: the 101st push drops the first, which keeps the list bounded
    // in a long session where nobody collects it.
    if (messages.size() > KeptMessages)
        messages.removeFirst();
}

// Removes and returns the front answer, or gives no value when nothing is queued. For a queue of
// optionals the result has two levels: the outer one says whether an answer was queued, the inner
// one whether it was a cancel.
template <typename T>
std::optional<T> take(QQueue<T>& queue)
{
    if (queue.isEmpty())
        return std::nullopt;
    return queue.dequeue();
}

QString appTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QString(ApplicationTitle) : name;
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    record(icon, title, text);
    // The value taken does not matter, since OK is the sole button; its presence alone suppresses
    // the box.
    if (take(next().acknowledgements))
        return;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

// One file dialog, or the queued answer; empty when cancelled. `queued` tells
// whether the name came from the queue, where no dialog asked about
// replacing a file.
QString askFileName(QWidget* parent, const FileDialogOptions& options, QFileDialog::AcceptMode mode, bool* queued)
{
    // Stored before the queue is consulted, so lastFileDialog also reports a dialog that was
    // answered without being shown.
    next().lastFileDialog = options;
    if (std::optional<QString> name = take(next().fileNames)) {
        *queued = true;
        // Handed back as queued, without a suffix or a check that the file exists; an empty name
        // therefore reads as a cancel.
        return *name;
    }
    *queued = false;

    QFileDialog dialog(parent, options.caption);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The Qt option is a negative, hence the inversion. With confirmOverwrite set, the dialog asks
    // by itself, and saveFileName relies on that to avoid asking twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    dialog.setNameFilters(Dialogs::toQtFilter(options.filter).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(options.defaultSuffix);
    dialog.setSizeGripEnabled(true);
    if (!options.folder.isEmpty() && QFileInfo(options.folder).isDir())
        dialog.setDirectory(options.folder);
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
    // Parts go in pairs of description and patterns; a last description without patterns is
    // dropped. "A|*.x;*.y|B|*.*" splits into four parts and gives "A (*.x *.y)" and "B (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");  // every file, with or without a dot
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result.join(QStringLiteral(";;"));
}

QString Dialogs::withDefaultSuffix(const QString& fileName, const QString& suffix)
{
    // An empty name must stay empty, because callers read it as a cancel; adding the suffix would
    // turn it into a file name. Whatever follows the last dot counts as an extension, so with the
    // suffix "html" "menu" becomes "menu.html" while "menu.v2" stays as it is.
    if (fileName.isEmpty() || suffix.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

QString Dialogs::openFileName(QWidget* parent, const FileDialogOptions& options)
{
    bool queued = false;
    return askFileName(parent, options, QFileDialog::AcceptOpen, &queued);
}

QString Dialogs::saveFileName(QWidget* parent, const FileDialogOptions& options)
{
    // Each pass asks for a name afresh, from the queue first and then from the real dialog. A
    // queued name that is refused for creation is used up, so the next pass takes the following
    // one.
    for (;;) {
        bool queued = false;
        // The suffix is added before the existence checks, so the questions concern the name that
        // is returned.
        const QString name = withDefaultSuffix(askFileName(parent, options, QFileDialog::AcceptSave, &queued),
                                               options.defaultSuffix);
        if (name.isEmpty())
            return name;
        // Read once for both questions: a name either exists or does not, so at most one of them
        // is asked in a pass. Both go through question() and can be answered by a queued Yes or
        // No. Refusing to replace ends the call as a cancel, whereas refusing to create asks for
        // another name.
        const bool exists = QFileInfo::exists(name);
        // The real dialog asks about replacing by itself; a queued name has
        // not been asked about.
        if (exists && options.confirmOverwrite && queued
            && !question(parent, options.caption,
                         QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name)))
            return QString();
        if (!exists && options.confirmCreate
            && !question(parent, options.caption,
                         QStringLiteral("%1\nThis file does not exist.\nDo you want to create it?").arg(name)))
            continue;  // back to the dialog, as a refused name asks again
        return name;
    }
}

QString Dialogs::existingFolder(QWidget* parent, const FileDialogOptions& options)
{
    next().lastFileDialog = options;
    // Shares the queue of the file dialogs, so queued folders and file names must be in the order
    // in which the dialogs come.
    if (std::optional<QString> name = take(next().fileNames))
        return *name;
    QFileDialog dialog(parent, options.caption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    dialog.setSizeGripEnabled(true);
    if (!options.folder.isEmpty() && QFileInfo(options.folder).isDir())
        dialog.setDirectory(options.folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> Dialogs::standardColor(QWidget* parent, const QColor& initial)
{
    // A queued cancel fills the outer optional and leaves the inner one empty, so it returns no
    // value here instead of falling through to the real dialog.
    if (std::optional<std::optional<QColor>> queued = takeNextColor())
        return *queued;
    const QColor color = QColorDialog::getColor(initial, parent, QString(), QColorDialog::DontUseNativeDialog);
    // QColorDialog reports a cancel as an invalid colour.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<int> Dialogs::chooseItem(QWidget* parent, const QString& title, const QString& label,
                                       const QStringList& items)
{
    record(QMessageBox::NoIcon, title, label + QLatin1Char('\n') + items.join(QLatin1Char('\n')));
    if (std::optional<std::optional<int>> queued = take(next().choices)) {
        const std::optional<int> choice = *queued;
        // A queued index outside the list counts as a cancel: with three items, 0 to 2 are
        // accepted and 3 gives no value. Callers can thus index the list with any value returned.
        if (choice && (*choice < 0 || *choice >= items.size()))
            return std::nullopt;
        return choice;
    }
    bool ok = false;
    const QString picked = QInputDialog::getItem(parent, title, label, items, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    // The input dialog returns the text and not its position, so the index is looked up; among
    // equal items the first one counts.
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
    record(QMessageBox::Question, title, text);
    if (std::optional<QMessageBox::StandardButton> answer = take(next().answers))
        return *answer == QMessageBox::Yes;
    // Yes is the default button, so Enter agrees to whatever the text asks.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

bool Dialogs::askToRestore(QWidget* parent, const QString& text)
{
    record(QMessageBox::Question, appTitle(), text);
    if (std::optional<QMessageBox::StandardButton> answer = take(next().answers))
        return *answer == QMessageBox::Yes;
    QMessageBox box(QMessageBox::Question, appTitle(), text, QMessageBox::NoButton, parent);
    QPushButton* restore = box.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Discard);
    box.setDefaultButton(restore);
    box.exec();
    // Compared by button, since Restore is a custom button with no standard value; any other
    // outcome counts as not restoring.
    return box.clickedButton() == restore;
}

bool Dialogs::askToReload(QWidget* parent, const QString& text)
{
    record(QMessageBox::Question, appTitle(), text);
    if (std::optional<QMessageBox::StandardButton> answer = take(next().answers))
        return *answer == QMessageBox::Yes;
    QMessageBox box(QMessageBox::Question, appTitle(), text, QMessageBox::NoButton, parent);
    QPushButton* reload = box.addButton(QStringLiteral("&Reload"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(QStringLiteral("&Keep My Version"), QMessageBox::RejectRole);
    // Keeping is both the default and the escape button, so neither Enter nor Escape replaces the
    // user's version with the one on disk.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == reload;
}

Dialogs::ReplaceChoice Dialogs::askToReplace(QWidget* parent, const QString& text)
{
    record(QMessageBox::Question, appTitle(), text);
    if (std::optional<ReplaceChoice> answer = take(next().replaceChoices))
        return *answer;
    QMessageBox box(QMessageBox::Question, appTitle(), text, QMessageBox::NoButton, parent);
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    QPushButton* insert = box.addButton(QStringLiteral("&Insert Another"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(replace);
    box.setEscapeButton(cancel);
    box.exec();
    // The custom buttons are told apart by pointer; whatever is neither Replace nor Insert Another
    // ends as Cancel.
    if (box.clickedButton() == replace)
        return ReplaceChoice::Replace;
    if (box.clickedButton() == insert)
        return ReplaceChoice::InsertAnother;
    return ReplaceChoice::Cancel;
}

Dialogs::SaveChoice Dialogs::askToSave(QWidget* parent, const QString& title, const QString& text)
{
    record(QMessageBox::Question, title, text);
    std::optional<QMessageBox::StandardButton> answer = take(next().saveChoices);
    if (!answer) {
        QMessageBox box(QMessageBox::Question, title, text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        // With standard buttons alone, exec returns the value of the button pressed, so a real
        // answer and a queued one go through the same switch.
        answer = QMessageBox::StandardButton(box.exec());
    }
    switch (*answer) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

bool Dialogs::mayDropChanges(QWidget* parent, bool modified, const QString& text, const std::function<bool()>& save)
{
    if (!modified)
        return true;
    switch (askToSave(parent, ApplicationTitle, text)) {
    case SaveChoice::Save:
        // The result of save decides: when it returns false the work is still unsaved and the
        // caller must not go on.
        return save();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void Dialogs::setNextFileName(const QString& fileName) { next().fileNames.enqueue(fileName); }
void Dialogs::setNextColor(std::optional<QColor> color) { next().colors.enqueue(color); }
void Dialogs::setNextChoice(std::optional<int> index) { next().choices.enqueue(index); }
void Dialogs::setNextReplaceChoice(ReplaceChoice choice) { next().replaceChoices.enqueue(choice); }
FileDialogOptions Dialogs::lastFileDialog() { return next().lastFileDialog; }

void Dialogs::setNextAnswer(QMessageBox::StandardButton button)
{
    // The button picks the queue. Yes and No also serve askToRestore and askToReload; any button
    // not named here, Ok included, is queued as an Ok for an information or error box.
    switch (button) {
    case QMessageBox::Yes:
    case QMessageBox::No:
        next().answers.enqueue(button);
        break;
    case QMessageBox::Save:
    case QMessageBox::Discard:
    case QMessageBox::Cancel:
        next().saveChoices.enqueue(button);
        break;
    default:
        next().acknowledgements.enqueue(QMessageBox::Ok);
        break;
    }
}

void Dialogs::setNextSaveChoice(SaveChoice choice)
{
    setNextAnswer(choice == SaveChoice::Save      ? QMessageBox::Save
                  : choice == SaveChoice::Discard ? QMessageBox::Discard
                                                  : QMessageBox::Cancel);
}

int Dialogs::pendingAnswers()
{
    const NextAnswers& n = next();
    // Recorded messages are not answers and are left out of the count.
    return int(n.fileNames.size() + n.colors.size() + n.acknowledgements.size() + n.answers.size()
               + n.saveChoices.size() + n.replaceChoices.size() + n.choices.size());
}

// Leaves the recorded messages and the last file dialog's options in place; takeMessages is what
// empties the record.
void Dialogs::clearNextAnswers()
{
    NextAnswers& n = next();
    n.fileNames.clear();
    n.colors.clear();
    n.acknowledgements.clear();
    n.answers.clear();
    n.saveChoices.clear();
    n.replaceChoices.clear();
    n.choices.clear();
}

std::optional<std::optional<QColor>> Dialogs::takeNextColor() { return take(next().colors); }

QList<RecordedMessage> Dialogs::takeMessages()
{
    QList<RecordedMessage> messages;
    // The swap hands over the whole record and leaves an empty one, so no message is returned
    // twice.
    messages.swap(next().messages);
    return messages;
}

}  // namespace valtrove::ui
