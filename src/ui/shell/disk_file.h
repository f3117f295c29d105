#pragma once
// The file a document was read from or written to, as the program left it,
// and whether another program has changed it since (a checkout, another
// editor, a sync). A change is confirmed by the file's stamp (device, inode,
// size, times) and then by its content, so a file touched or rewritten with
// the same bytes counts as unchanged.

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace valtrove {

class DiskFile : public QObject {
    Q_OBJECT
public:
    explicit DiskFile(QObject* parent = nullptr);

    // The file at `path` holds `bytes`, as this program just read or wrote
    // them; from now on changes of it are reported.
    void take(const QString& path, const QByteArray& bytes);
    // No file any more (a new document).
    void clear();
    QString path() const { return m_path; }

    enum class State { Same, Changed, Missing };
    // How the file on disk stands against what was taken. Changed also for
    // a file that cannot be read, or that is no plain file any more.
    State state();
    bool changed() { return state() == State::Changed; }

signals:
    // Another program changed the file (reported once per change, after the
    // event that told of it).
    void changedOnDisk();

private:
    struct Stamp {
        quint64 device = 0, inode = 0;
        qint64 size = -1, modified = 0, changed = 0;  // times in ns
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    static bool stampOf(const QString& path, Stamp* stamp, bool* plain);
    void check();
    void watch();

    QString m_path;
    Stamp m_stamp;      // as taken (or as found with the same bytes)
    QByteArray m_hash;  // of the bytes taken
    Stamp m_reported;   // the change reported last
    QFileSystemWatcher* m_watcher;
    QTimer* m_settle;
};

}  // namespace valtrove
