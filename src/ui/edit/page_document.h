#pragma once
// The editor's document: the page's file, its charset and line breaks, and
// the folders it belongs to. The text itself lives in the editor's view as
// UTF-8 (or as the page's raw bytes when those are not UTF-8 and it
// declares nothing); the document turns a file into that text and that text
// back into the file's bytes, keeping every byte the author did not change.
// It shows nothing: reading and writing return their outcome.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstddef>

#include "core/menu_definition.h"
#include "core/page_place.h"
#include "ui/shell/file_result.h"
#include "ui/shell/recovery.h"

namespace valtrove {
class DiskFile;
}

namespace valtrove::ui {

class PageDocument : public QObject {
    Q_OBJECT
public:
    // The largest page read.
    static constexpr std::size_t MaxPageSize = std::size_t{64} << 20;

    explicit PageDocument(QObject* parent = nullptr);

    struct Read {
        FileResult result = FileResult::Done();
        QByteArray text;  // the page as the view holds it
    };
    // Reads the page at `path`. The whole file is read before anything
    // changes, so a name that cannot be read costs nothing; then the
    // document takes the file's line break, its charset and its path.
    Read read(const QString& path);
    // Writes the view's text `text` to `path` by the program's save rules
    // (a failed write keeps the old file); the document then belongs to it.
    FileResult write(const QString& path, const QByteArray& text);
    // After a write: a page that names the menus' script file by its bare
    // name gets the file beside it, one that names it at the site's root
    // (see placeMenu) gets it there (done when it names neither).
    FileResult writeMenuScriptBeside(const QByteArray& text, const QString& projectFolder = QString());

    // The page's bytes as written to a file for the view's text `text`
    // (lines ending in lineBreak()): in the page's encoding.
    QByteArray documentBytes(const QByteArray& text) const;
    // Generated code (UTF-8) as it goes into the view's text `text`: what
    // the page's charset cannot hold as character references; in a page
    // that declares no charset, all of it in ASCII (captions as references,
    // addresses percent-encoded), as the generator writes it there.
    QByteArray codeForPage(const QByteArray& code, const QByteArray& text) const;

    // Where `menu`'s code goes in the page, the view's text `text`: the
    // folder of the menu's project, `projectFolder`, is the site's root when
    // the page's file lies below it (then the addresses are written for the
    // page's folder); else the addresses stay as typed. Also the page's own
    // entry, XHTML's spelling and its base address (core::PlaceInSite).
    struct MenuPlace {
        core::CodePlace code;
        QString root;  // the site's root used; empty for none
    };
    MenuPlace placeMenu(const QByteArray& text, const core::MenuDefinition& menu, const QString& projectFolder) const;
    // The menu's head code (`head`) or body code for that place, in UTF-8,
    // every line followed by CR LF as the code views give it.
    static QByteArray placedCode(const core::MenuDefinition& menu, const MenuPlace& place, bool head);

    // Whether the page, the view's text `text`, holds the generator's code of
    // a menu named as `menu`.
    bool holdsMenu(const QByteArray& text, const core::MenuDefinition& menu) const;
    struct MenuReplaced {
        FileResult result = FileResult::Done();
        QByteArray text;  // the view's text with the menu as it is now
    };
    // The view's text `text` with the generator's code of the menu named as
    // `menu` replaced by the code of `menu` for the page's place, the page's
    // head code made to serve it, the head code it lacks added
    // (core::MergeMenuIntoPage), in the page's encoding.
    MenuReplaced replaceMenu(const QByteArray& text, const core::MenuDefinition& menu,
                             const MenuPlace& place = {}) const;

    // The break written after every line when the page is saved: CR LF
    // until a file is read, then the style of the file last read.
    QByteArray lineBreak() const { return m_lineBreak; }
    // The encoding the page was read in and is saved in; empty for bytes
    // kept as they are (UTF-8 pages, new pages, the builder's page).
    QByteArray charset() const { return m_charset; }
    // The file last read or written, absolute; empty for none.
    QString path() const { return m_path; }
    // Its folder, against which the preview resolves relative links;
    // empty for a page never saved.
    QString folder() const { return m_folder; }
    // True when `path` is the page's file and another program has changed
    // it since it was read or written here.
    bool changedOnDisk(const QString& path) const;

    // A page that comes from no file: the builder's page, a page made for
    // the author (which counts as unsaved until it is saved), or New. Its
    // text is kept as given (no charset), and it belongs to no file.
    void takeText();
    void takeNewPage();
    void startNew();
    // A page made for the author, not saved yet.
    bool isUnsavedNewPage() const { return m_unsavedNewPage; }
    // Recovered work: its line break and the file it came from.
    void restore(const UnsavedWork::Page& page);

signals:
    // Another program changed the page's file.
    void fileChangedOnDisk();

private:
    void takePath(const QString& path);
    // The project folder, as the site's root of the page's file when that
    // lies below it; empty otherwise.
    QString siteRoot(const QString& projectFolder) const;

    QByteArray m_lineBreak = QByteArrayLiteral("\r\n");
    QByteArray m_charset;
    QString m_path;
    QString m_folder;
    bool m_unsavedNewPage = false;
    DiskFile* m_disk;
};

}  // namespace valtrove::ui
