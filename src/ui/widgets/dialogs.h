#pragma once
// Every file dialog, colour dialog and message box of the program goes
// through here. A caller may queue the next answers (the tests do): a dialog
// with an answer queued for its kind takes it and shows nothing; otherwise
// the real dialog shows. Every message box asked for is recorded.

#include <QColor>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace valtrove {

// The program's name: its message boxes' caption and its application name.
inline constexpr QLatin1String ApplicationTitle("Valtrove");

}  // namespace valtrove

namespace valtrove::ui {

struct FileDialogOptions {
    QString caption;
    QString filter;                // "Description|*.a;*.b|All Files (*.*)|*.*"
    QString defaultSuffix;         // appended, with a dot, to a name typed without one
    QString proposedName;          // the name shown at first; empty for none
    QString folder;                // the folder shown at first; empty for the current one
    bool confirmOverwrite = true;  // save dialogs: ask before replacing a file
    bool confirmCreate = false;    // save dialogs: ask before creating a file
};

struct RecordedMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class Dialogs {
public:
    // An empty result means the user cancelled.
    static QString openFileName(QWidget* parent, const FileDialogOptions& options);
    static QString saveFileName(QWidget* parent, const FileDialogOptions& options);
    // A folder that exists (options.caption and options.folder count); empty
    // when cancelled. Answered by setNextFileName.
    static QString existingFolder(QWidget* parent, const FileDialogOptions& options);

    // Qt's colour dialog; no value when cancelled.
    static std::optional<QColor> standardColor(QWidget* parent, const QColor& initial);

    // A plain message: application title, no icon, one OK.
    static void information(QWidget* parent, const QString& text);
    // An error box with the given caption, error icon and one OK.
    static void error(QWidget* parent, const QString& title, const QString& text);
    // Yes/No question; true for Yes.
    static bool question(QWidget* parent, const QString& title, const QString& text);
    // Save / Discard / Cancel question about unsaved work; closing the box
    // cancels.
    enum class SaveChoice { Save, Discard, Cancel };
    static SaveChoice askToSave(QWidget* parent, const QString& title, const QString& text);
    // Before unsaved work is dropped (another file opened, the window
    // closed): asks `text` (Save / Discard / Cancel) when `modified`; Save
    // runs `save`. True when the work may go: nothing changed, it was saved,
    // or the user discarded it. False when the user cancelled or the save
    // did not happen.
    static bool mayDropChanges(QWidget* parent, bool modified, const QString& text, const std::function<bool()>& save);

    // Restore / Discard question about work kept from an earlier run; true
    // for Restore. Answered from the queue by setNextAnswer(Yes or No).
    static bool askToRestore(QWidget* parent, const QString& text);
    // Reload / Keep My Version question about a file another program
    // changed; true for Reload. Answered by setNextAnswer(Yes or No).
    static bool askToReload(QWidget* parent, const QString& text);

    // Replace / Insert Another / Cancel question before code goes into a
    // page that already holds the menu; Replace is the default button and
    // Escape cancels.
    enum class ReplaceChoice { Replace, InsertAnother, Cancel };
    static ReplaceChoice askToReplace(QWidget* parent, const QString& text);

    // A list to pick one item from; the index picked, no value when
    // cancelled. It is recorded as a message whose text is the label and the
    // items, one a line.
    static std::optional<int> chooseItem(QWidget* parent, const QString& title, const QString& label,
                                         const QStringList& items);

    // "A|*.x;*.y|B|*.*" as Qt's "A (*.x *.y);;B (*)".
    static QString toQtFilter(const QString& filter);
    // Adds "." + suffix to a file name that has no extension.
    static QString withDefaultSuffix(const QString& fileName, const QString& suffix);

    // ---- next answers ----
    // The next file dialogs take these names, in order; an empty name
    // cancels.
    static void setNextFileName(const QString& fileName);
    // The next colour dialogs (and colour pickers) take these; std::nullopt
    // cancels.
    static void setNextColor(std::optional<QColor> color);
    // The queued answer of the next colour dialog: no value when none is
    // queued, an empty inner value for a queued cancel.
    static std::optional<std::optional<QColor>> takeNextColor();
    // The next message box of the kind the button belongs to takes it:
    // Ok for information and error boxes, Yes or No for questions, Save,
    // Discard or Cancel for the question about unsaved work.
    static void setNextAnswer(QMessageBox::StandardButton button);
    static void setNextAnswer(bool yes) { setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No); }
    static void setNextSaveChoice(SaveChoice choice);
    static void setNextReplaceChoice(ReplaceChoice choice);
    // The next item choices; std::nullopt cancels.
    static void setNextChoice(std::optional<int> index);
    // Answers queued and not taken yet (a test checks that its dialogs came).
    static int pendingAnswers();
    // Drops every queued answer.
    static void clearNextAnswers();
    // Message boxes (and item choices) asked for since the last call, newest
    // last; only the last 100 are kept.
    static QList<RecordedMessage> takeMessages();
    // The options of the most recent file dialog.
    static FileDialogOptions lastFileDialog();
};

}  // namespace valtrove::ui
