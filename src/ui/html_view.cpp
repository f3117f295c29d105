#include "ui/html_view.h"

namespace valtrove::ui {

HtmlView::HtmlView(QWidget* parent) : QWebEngineView(parent)
{
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(this, &QWebEngineView::loadFinished, this, &HtmlView::onLoadFinished);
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
    setContent(html, QStringLiteral("text/html"), baseUrl);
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
