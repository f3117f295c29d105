#include "ui/html_view.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace valtrove::ui {

namespace {

const QByteArray kScheme = QByteArrayLiteral("valtrove-preview");

// Serves each view's current large page from memory.
class LargePageHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void setPage(const QUrl& url, const QByteArray& html) { m_pages.insert(url.path(), html); }
    void removePage(const QUrl& url) { m_pages.remove(url.path()); }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const auto page = m_pages.constFind(job->requestUrl().path());
        if (page == m_pages.constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(*page);
        job->reply(QByteArrayLiteral("text/html;charset=UTF-8"), buffer);
    }

private:
    QHash<QString, QByteArray> m_pages;
};

LargePageHandler* largePageHandler(QWebEngineProfile* profile)
{
    if (auto* existing = profile->urlSchemeHandler(kScheme))
        return static_cast<LargePageHandler*>(const_cast<QWebEngineUrlSchemeHandler*>(existing));
    auto* handler = new LargePageHandler(profile);
    profile->installUrlSchemeHandler(kScheme, handler);
    return handler;
}

// A served page has no file URL of its own, so a base element carries the
// base URL that relative links need.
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

int nextViewId()
{
    static int id = 0;
    return ++id;
}

}  // namespace

void HtmlView::registerSchemes()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Like a local file: the page may load and open local files.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

HtmlView::HtmlView(QWidget* parent) : QWebEngineView(parent)
{
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(this, &QWebEngineView::loadFinished, this, &HtmlView::onLoadFinished);
}

HtmlView::~HtmlView()
{
    if (m_servedUrl.isValid())
        largePageHandler(page()->profile())->removePage(m_servedUrl);
}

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
    if (!m_servedUrl.isValid())
        m_servedUrl = QUrl(QString::fromLatin1(kScheme) + QStringLiteral(":view%1").arg(nextViewId()));
    largePageHandler(page()->profile())->setPage(m_servedUrl, withBase(html, baseUrl));
    load(m_servedUrl);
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
