#include "ui/shell/preview_writer.h"

#include <QFileInfo>
#include <QTimer>
#include <stdexcept>
#include <utility>

#include "ui/shell/preview_files.h"
#include "ui/widgets/html_view.h"

namespace valtrove {

PreviewWriter::PreviewWriter(const PreviewLocation& location, const QString& name, QObject* parent)
    : QObject(parent)
    , m_location(location)
    , m_name(name)
    , m_baseUrl(location.baseUrl(name))
{
}

QString PreviewWriter::target() const { return m_file.isEmpty() ? m_location.file(m_name) : m_file; }

void PreviewWriter::setBaseFolder(const QString& folder)
{
    if (folder == m_baseFolder)
        return;
    m_baseFolder = folder;
    m_baseUrl = shownLocation().baseUrl(m_name);
    m_preloaded.reset();
    if (m_view)
        queue();
}

FileResult PreviewWriter::write(const QByteArray& bytes)
{
    // In the location's folder, or in the user's own folder where that
    // cannot take it.
    try {
        m_file = WritePreviewFile(m_location, m_name, bytes);
    } catch (const PreviewWriteError& error) {
        return FileResult::Failed(QString::fromLocal8Bit(error.what()));
    }
    return FileResult::Done();
}

void PreviewWriter::remove() { RemovePreviewFile(target()); }

FileResult PreviewWriter::writeBrowserCopy(const QByteArray& page, QString* path)
{
    QByteArray copy = page;
    if (!copy.contains("<base ") && !copy.contains("<BASE ")) {
        QByteArray href = m_baseUrl.toString(QUrl::FullyEncoded).toUtf8();
        href.replace('&', "&amp;");
        const QByteArray base = "<base href=\"" + href + "\">";
        // Right after the head's start tag, else first: a base element
        // counts only before the addresses it serves.
        const QByteArray lower = copy.toLower();
        qsizetype head = lower.indexOf("<head");
        while (head >= 0 && head + 5 < lower.size() && !QByteArrayView(">\t\n\f\r ").contains(lower[head + 5]))
            head = lower.indexOf("<head", head + 5);
        const qsizetype end = head < 0 ? -1 : copy.indexOf('>', head);
        if (end < 0)
            copy.prepend(base);
        else
            copy.insert(end + 1, base);
    }
    try {
        m_browserCopy = WritePreviewFile(m_location,
                                         QFileInfo(m_name).completeBaseName() + QStringLiteral("-browser.htm"), copy);
    } catch (const PreviewWriteError& error) {
        return FileResult::Failed(QString::fromLocal8Bit(error.what()));
    }
    if (path)
        *path = m_browserCopy;
    return FileResult::Done();
}

void PreviewWriter::follow(ui::HtmlView* view, std::function<QByteArray()> page)
{
    m_view = view;
    m_page = std::move(page);
    // The file is written once the view has shown its page, from the event
    // loop rather than inside the browser's report, or after a while should
    // the view take longer.
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(WriteDelayMs);
    connect(m_writeTimer, &QTimer::timeout, this, &PreviewWriter::writeFollowed);
    connect(view, &ui::HtmlView::menuPageShown, this, &PreviewWriter::writeFollowed, Qt::QueuedConnection);
}

void PreviewWriter::preload()
{
    if (!m_view || !m_page)
        return;
    m_preloaded = m_page();
    show(*m_preloaded);
}

void PreviewWriter::start() { m_file = m_location.file(m_name); }

void PreviewWriter::queue()
{
    if (m_queued || m_file.isEmpty())
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_queued)
                finish();
        },
        Qt::QueuedConnection);
}

void PreviewWriter::regenerateNow()
{
    finish();
    writeFollowed();
}

bool PreviewWriter::pending() const { return m_queued || m_unwritten.has_value(); }

void PreviewWriter::stop()
{
    // Nothing is written after the file is gone.
    m_queued = false;
    m_unwritten.reset();
    if (m_writeTimer)
        m_writeTimer->stop();
    RemovePreviewFile(m_file);
    if (!m_browserCopy.isEmpty())
        RemovePreviewFile(m_browserCopy);
}

// The page of the user's action goes to the view, and the file follows
// once the view has shown it.
void PreviewWriter::finish()
{
    m_queued = false;
    if (m_file.isEmpty() || !m_page)
        return;
    m_unwritten = m_page();
    // The view is on this page already when it was preloaded.
    if (!m_preloaded || *m_preloaded != *m_unwritten)
        show(*m_unwritten);
    m_preloaded.reset();
    // Should the view take long (a large page loads for seconds), the file
    // does not wait for it: at most the delay after the first change not
    // yet written, however fast the keystrokes come.
    if (!m_writeTimer->isActive())
        m_writeTimer->start();
}

void PreviewWriter::show(const QByteArray& page)
{
    // The view patches the page it shows where it can, and loads it where
    // not: among others when the page's head, with its script, changed.
    m_view->showMenuPage(page, m_baseUrl, page.left(page.indexOf("</head>")));
}

void PreviewWriter::writeFollowed()
{
    if (m_writeTimer)
        m_writeTimer->stop();
    if (!m_unwritten)
        return;
    const QByteArray bytes = std::move(*m_unwritten);
    m_unwritten.reset();
    try {
        m_file = WritePreviewFile(m_location, m_name, bytes);
    } catch (const PreviewWriteError& error) {
        // The view goes back to the last page written, the one the code
        // page and the editor read.
        if (!m_written.isEmpty())
            show(m_written);
        const QString failure = error.folder() + QLatin1Char('\n') + error.reason();
        if (failure != m_failure) {
            m_failure = failure;
            emit writeFailed(error.folder(), error.reason());
        }
        return;
    }
    m_written = bytes;
    if (!m_failure.isEmpty()) {
        m_failure.clear();
        emit writeRecovered();
    }
    emit written();
}

}  // namespace valtrove
