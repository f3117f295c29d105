#include "ui/html_view.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "core/files.h"

namespace valtrove::ui {

namespace {

// The copy the browser loads lives elsewhere than the page's own file, so a
// base element carries the base URL that relative links need.
QByteArray withBase(const QByteArray& html, const QUrl& baseUrl)
{
    const QByteArray base = "<base href=\"" + baseUrl.toEncoded() + "\">";
    static const QRegularExpression headTag(QStringLiteral("<head[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Only the page's beginning is decoded for the search: pages here are large.
    const QString start = QString::fromLatin1(html.left(4096));
    const QRegularExpressionMatch match = headTag.match(start);
    if (!match.hasMatch())
        return base + html;
    QByteArray result = html;
    result.insert(match.capturedEnd(), base);
    return result;
}

}  // namespace

HtmlView::HtmlView(QWidget* parent) : QWebEngineView(parent)
{
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(this, &QWebEngineView::loadFinished, this, &HtmlView::onLoadFinished);
}

HtmlView::~HtmlView() = default;

void HtmlView::showHtml(const QByteArray& html, const QUrl& baseUrl)
{
    if (m_loading) {
        m_pending = Pending{html, baseUrl};
        return;
    }
    startHtml(html, baseUrl);
}

void HtmlView::showUrl(const QUrl& url)
{
    m_pending.reset();
    m_loading = true;
    load(url);
}

void HtmlView::startHtml(const QByteArray& html, const QUrl& baseUrl)
{
    m_loading = true;
    if (html.size() <= MaxInlinePage) {
        setContent(html, QStringLiteral("text/html;charset=UTF-8"), baseUrl);
        return;
    }
    // Larger pages go through a private file of this view: the browser reads
    // a file many times faster than a page streamed to it by the program.
    // The byte order mark makes it read the page as UTF-8, as it does a page
    // handed over in memory.
    if (!m_largePage) {
        m_largePage = std::make_unique<QTemporaryFile>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("valtrove-page-XXXXXX.htm")));
    }
    if (!m_largePageMark && m_largePage->open()) {
        m_largePageMark = std::make_unique<core::FileInUseMark>(QFile::encodeName(m_largePage->fileName()).toStdString());
        if (!m_largePageMark->Held()) {
            // Removed as left over in the instant between its making and
            // the lock: a copy of another name.
            m_largePageMark.reset();
            m_largePage = std::make_unique<QTemporaryFile>(
                QDir(QDir::tempPath()).filePath(QStringLiteral("valtrove-page-XXXXXX.htm")));
        }
    }
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray served = html.startsWith(bom) ? withBase(html.mid(bom.size()), baseUrl)
                                                   : withBase(html, baseUrl);
    if (!m_largePage->open() || !m_largePage->resize(0) || m_largePage->write(bom) != bom.size() ||
        m_largePage->write(served) != served.size() || !m_largePage->flush()) {
        m_largePage->close();
        // Without a place for the copy the page cannot be shown; say so in
        // the view rather than show an old page.
        setHtml(QStringLiteral("<p>The preview cannot be shown: %1</p>")
                    .arg(m_largePage->errorString().toHtmlEscaped()));
        return;
    }
    m_largePage->close();
    load(QUrl::fromLocalFile(m_largePage->fileName()));
}

void HtmlView::onLoadFinished()
{
    m_loading = false;
    if (m_pending) {
        Pending next = std::move(*m_pending);
        m_pending.reset();
        startHtml(next.html, next.baseUrl);
    }
}

}  // namespace valtrove::ui
