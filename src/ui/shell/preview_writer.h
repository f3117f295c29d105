#pragma once
// A window's preview file and the way a page gets there.
//
// The editor writes its page when its preview shows (write()). The builder
// follows its menu (follow()): a change queues one regeneration, which runs
// once the event loop turns, shows the page in the view at once and writes
// the file once the view has shown it, or at most WriteDelayMs after the
// first change not yet written: work on the window's thread while the
// browser patches slows the patch, and one user action costs one write.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "ui/shell/file_result.h"
#include "ui/shell/preview_location.h"

class QTimer;

namespace valtrove {

namespace ui {
class HtmlView;
}

class PreviewWriter : public QObject {
    Q_OBJECT
public:
    // The longest the file waits for the view to show its page.
    static constexpr int WriteDelayMs = 50;

    // The preview file `name` goes into location.fileFolder (or the user's
    // folder in reserve, see WritePreviewFile).
    PreviewWriter(const PreviewLocation& location, const QString& name, QObject* parent = nullptr);

    const PreviewLocation& location() const { return m_location; }
    // Where the file was last written; before that, where it goes once the
    // window shows (start()); empty before either.
    QString file() const { return m_file; }
    // Where the file is or goes: file(), else its place in the location.
    QString target() const;

    // The folder the previewed page's relative links lead into (its
    // document's folder); empty for the location's base folder. A followed
    // page shows again with the new base.
    void setBaseFolder(const QString& folder);
    // The location with that base folder, and the page's base address.
    PreviewLocation shownLocation() const { return m_location.withBaseFolder(m_baseFolder); }
    QUrl baseUrl() const { return m_baseUrl; }

    // Writes `bytes` to the file now; the written file is target() then.
    FileResult write(const QByteArray& bytes);
    // Removes the file (a missing or foreign one is no matter).
    void remove();
    // A copy of `page` for the desktop's browser: an .htm file beside the
    // preview file whose relative links lead where the view's do (a base
    // element names the page's base address unless it has one). Its path,
    // in `path`, on success. The copy goes when the preview stops.
    FileResult writeBrowserCopy(const QByteArray& page, QString* path);

    // ---- a followed page ----
    // `view` shows the page `page` makes, each time it is regenerated.
    void follow(ui::HtmlView* view, std::function<QByteArray()> page);
    // Hands the page to the view before the window shows, so that the
    // browser starts on it while the rest of the window is built. Writes no
    // file; the first regeneration that makes the same page leaves the view
    // to finish this load.
    void preload();
    // The window shows: from now on changes reach the view and the file.
    void start();
    // A change: one regeneration once the event loop turns.
    void queue();
    // Regenerates at once and writes the file at once.
    void regenerateNow();
    // A change is on its way: its page is yet to be made or written.
    bool pending() const;
    // The window closes: nothing queued is written, and the file goes.
    void stop();

signals:
    // The followed page's file has just been written.
    void written();
    // The followed page's file could not be written into `folder`, for
    // `reason`; the view went back to the last page written. Sent when
    // writing starts to fail, or fails for another reason, not on every try.
    void writeFailed(const QString& folder, const QString& reason);
    // A followed page's file was written again after writeFailed().
    void writeRecovered();

private:
    void finish();
    void writeFollowed();
    void show(const QByteArray& page);

    PreviewLocation m_location;
    QString m_name;
    QString m_file;
    QString m_browserCopy;  // written by writeBrowserCopy; empty before
    QString m_baseFolder;
    QUrl m_baseUrl;
    ui::HtmlView* m_view = nullptr;
    std::function<QByteArray()> m_page;
    bool m_queued = false;
    // The page preload() handed to the view, until a regeneration.
    std::optional<QByteArray> m_preloaded;
    // The page shown last, until it is written.
    std::optional<QByteArray> m_unwritten;
    QByteArray m_written;  // the page last written
    QString m_failure;     // why the last write of the followed page failed
    QTimer* m_writeTimer = nullptr;
};

}  // namespace valtrove
