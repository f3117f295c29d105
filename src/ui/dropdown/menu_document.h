#pragma once
// The builder's document: the menu (its model and undo history), the
// project file it belongs to and the encoding that file is kept in. It
// reads and writes project files, and keeps the menu's part of the unsaved
// work. It shows nothing: file commands return their outcome, and the
// window shows it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

#include "core/menu_check.h"
#include "core/menu_definition.h"
#include "core/page_import.h"
#include "ui/shell/file_result.h"

namespace valtrove {
class DiskFile;
}

namespace valtrove::ui {

class MenuModel;

class MenuDocument : public QObject {
    Q_OBJECT
public:
    explicit MenuDocument(QObject* parent = nullptr);

    MenuModel* model() const { return m_model; }
    const core::MenuDefinition& definition() const;
    // The project file the menu was last loaded from or saved to, as an
    // absolute path; empty before that.
    QString path() const { return m_path; }
    // Changed since start-up, the last load or the last save.
    bool isModified() const;
    // What loading the project file found beside the menu (an entry on the
    // file's last line, which is never read), for the problems list; kept
    // until another file is loaded, the menu is saved or a new one started.
    const std::vector<core::MenuProblem>& loadNotes() const { return m_loadNotes; }
    // True when `path` is the menu's project file and another program has
    // changed it since it was loaded or saved here.
    bool changedOnDisk(const QString& path) const;

    // Reads the project file and makes it the menu, as one change that
    // starts the history, saved. The file is read completely first: one
    // that cannot be read changes nothing. A project that is not UTF-8 was
    // written in Windows-1252: it shows in those characters and is saved
    // back in that code page while its text fits.
    FileResult load(const QString& path);
    // A fresh menu, as at start-up: no file, no history, saved.
    void startNew();

    struct Saved {
        FileResult result = FileResult::Done();
        // The project was kept in Windows-1252, but some of its text has no
        // place there: it was written as UTF-8 (and is from now on).
        bool becameUtf8 = false;
    };
    // Writes the menu to `path` by the save rules (a failed save keeps the
    // old file); the menu then belongs to that file, saved.
    Saved save(const QString& path);

    struct PageMenus {
        FileResult result = FileResult::Done();
        std::vector<core::PageMenu> menus;  // in page order
    };
    // The menus (select elements) of the HTML page at `path`.
    static PageMenus ReadPageMenus(const QString& path);
    // The whole menu replaced by one read from a page, as one undoable step.
    void importMenu(core::MenuDefinition menu);

    // The menu's part of the unsaved work: the menu as a project file holds
    // it, when it differs from the saved one; empty otherwise.
    QByteArray unsavedProjectText() const;
    // Takes recovered work over as unsaved changes of the project file
    // `path` (empty for none): the history starts here, not clean.
    void restore(const QByteArray& projectText, const QString& path);

    // `menu` as the controls hold it: texts as their fields keep them (one
    // line, valid UTF-8); a width the width field takes (an integer or
    // nothing, written plainly), else the width stays as it is.
    core::MenuDefinition asShown(core::MenuDefinition menu) const;

signals:
    // The menu now belongs to the project file `path`: it was loaded from
    // it or saved to it (again).
    void fileTaken(const QString& path);
    // The unsaved work changed: the menu, or the file it belongs to.
    void workChanged();
    // The menu left or reached its saved state.
    void modifiedChanged(bool modified);
    // Another program changed the project file.
    void fileChangedOnDisk();

private:
    void takeFile(const QString& path, const QByteArray& bytes);

    MenuModel* m_model;
    DiskFile* m_disk;
    QString m_path;
    // The project was read as Windows-1252 and is saved so while its text
    // fits that code page.
    bool m_windows1252 = false;
    std::vector<core::MenuProblem> m_loadNotes;
};

}  // namespace valtrove::ui
