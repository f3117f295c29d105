#pragma once
// Work kept across crashes. While the program runs, whatever the author has
// not saved (the builder's menu as project text, the editor's page) is
// written to a recovery file of this running copy in the user's state folder
// ($XDG_STATE_HOME/valtrove, else ~/.local/state/valtrove): at most two
// seconds after the first change that is not in it yet, atomically, readable
// by the user only, in a folder only the user may enter. A normal end removes
// the file. A file whose copy has ended without removing it (killed, session
// lost) is offered on the next start.
//
// Each running copy names its file by a random id ("recovery-<id>.vtr") and
// holds it locked (flock) for as long as the file exists, so a file is left
// over exactly when no living process holds its lock; process ids, which
// come back (a copy in a PID namespace is always process 1), play no part.
// Files named by process id ("recovery-<pid>.vtr", held through
// "recovery-<pid>.lock") by earlier versions are still found.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace valtrove {

struct UnsavedWork {
    struct Page {
        QString file;          // where the page came from; empty for none
        QByteArray text;       // the page as it would be saved
        QByteArray lineBreak;  // the page's line break, "\r\n" or "\n"
        friend bool operator==(const Page&, const Page&) = default;
    };
    bool hasMenu = false;
    QString menuFile;        // the project file of the menu; empty for none
    QByteArray projectText;  // the menu as a project file holds it
    QList<Page> pages;

    bool isEmpty() const { return !hasMenu && pages.isEmpty(); }
    friend bool operator==(const UnsavedWork&, const UnsavedWork&) = default;
};

// An advisory lock (flock) on a file: held while the process lives, and
// let go by the system when it ends, however it ends.
class HeldLock {
public:
    explicit HeldLock(const QString& path);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool isHeld() const { return m_fd >= 0; }
    // Removes the lock file and lets go.
    void release();

private:
    QString m_path;
    int m_fd = -1;
};

class RecoveryFile : public QObject {
    Q_OBJECT
public:
    // The longest a change waits before it is in the file.
    static constexpr int DelayMs = 2000;

    // The file of this running copy in `folder`; the folder is made (0700)
    // when the first work is written.
    explicit RecoveryFile(const QString& folder = DefaultFolder(), QObject* parent = nullptr);
    ~RecoveryFile() override;

    // $XDG_STATE_HOME/valtrove, or ~/.local/state/valtrove.
    static QString DefaultFolder();

    // Asked for the unsaved work whenever the file is written.
    void setCollector(std::function<UnsavedWork()> collector) { m_collector = std::move(collector); }

    // Something changed: the file is brought up to date within DelayMs. A
    // timer already running is not restarted, so steady typing still
    // reaches the file every DelayMs.
    void noteChange();
    // Writes (or, with nothing unsaved, removes) the file now. False when
    // the file could not be written: then the file keeps the work last
    // written whole, writeFailed() tells why, and the next change tries
    // again.
    bool writeNow();
    // The normal end: the file goes.
    void remove();

    QString path() const { return m_path; }
    QString folder() const { return m_folder; }
    // Why the last write failed (the system's words); empty when it did not.
    QString failure() const { return m_failure; }

    // Files in `folder` left by copies that have ended, newest first. Each
    // returned file is locked for this copy until discardOrphan or the end.
    // A copy killed while it wrote leaves a temporary beside its file
    // ("<file>.XXXXXX"); where that one is whole and newer it is the one
    // returned. Leftovers that hold no whole work are removed here.
    QStringList takeOrphans();
    static std::optional<UnsavedWork> Read(const QString& path);
    // Removes an orphan taken by takeOrphans, with whatever its copy left
    // beside it.
    void discardOrphan(const QString& path);

    static QByteArray Encode(const UnsavedWork& work);
    static std::optional<UnsavedWork> Decode(const QByteArray& bytes);

signals:
    void written();
    // The work could not be written into `folder`, for `reason`; the file
    // there still holds the work last written. Sent when writing starts to
    // fail, or fails for another reason than before, not on every try.
    void writeFailed(const QString& folder, const QString& reason);
    // A write succeeded after writeFailed().
    void writeRecovered();

private:
    struct Orphan;
    QString prepareFolder();
    QString writeFile(const QByteArray& bytes);
    void removeOwnFile();
    void succeeded();

    QString m_folder;
    QString m_path;
    int m_fd = -1;  // the file written last, held locked
    QString m_failure;
    QList<std::shared_ptr<Orphan>> m_orphans;
    std::function<UnsavedWork()> m_collector;
    QTimer m_timer;
};

// Work left by copies that did not end normally, offered newest first until
// the author restores one (through `restore`); the rest is discarded. What
// is restored is written into this copy's own file before the file it came
// from goes, so a copy killed right after the restore loses nothing; should
// that write fail, the old file stays for the next start. True when work was
// restored.
bool OfferRecovery(RecoveryFile& recovery, QWidget* parent, const std::function<void(const UnsavedWork&)>& restore);

}  // namespace valtrove
