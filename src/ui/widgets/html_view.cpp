#include "ui/widgets/html_view.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QWebEngineScript>

#include "ui/widgets/menu_patch.h"

#include "core/files.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace valtrove::ui {

namespace {

// Writes `head` and `body` as the whole content of the open `file`. Empty
// when every byte is in it, else why not, in the system's words (QFile
// leaves the reason of a failed write unknown).
QString writeCopy(QFile& file, const QByteArray& head, const QByteArray& body)
{
#ifdef Q_OS_UNIX
    const int fd = file.handle();
    if (::ftruncate(fd, 0) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    off_t offset = 0;
    for (const QByteArray* part : {&head, &body}) {
        const char* data = part->constData();
        qsizetype left = part->size();
        while (left > 0) {
            const ssize_t n = ::pwrite(fd, data, size_t(left), offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
            data += n;
            left -= n;
            offset += n;
        }
    }
    return {};
#else
    if (!file.resize(0) || file.write(head) != head.size() || file.write(body) != body.size() || !file.flush())
        return file.errorString();
    return {};
#endif
}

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
    connect(this, &QWebEngineView::loadStarted, this, &HtmlView::onLoadStarted);
    connect(this, &QWebEngineView::loadFinished, this, &HtmlView::onLoadFinished);
    // A move within the document (a link to an anchor) loads nothing.
    connect(this, &QWebEngineView::urlChanged, this, [this] {
        if (!m_loading)
            m_shownMenu.reset();
    });
}

HtmlView::~HtmlView() { *m_alive = false; }

void HtmlView::showHtml(const QByteArray& html, const QUrl& baseUrl) { request(Pending{html, baseUrl, std::nullopt}); }

void HtmlView::showMenuPage(const QByteArray& html, const QUrl& baseUrl, const QByteArray& headCode)
{
    request(Pending{html, baseUrl, headCode});
}

void HtmlView::showUrl(const QUrl& url)
{
    m_pending.reset();
    m_loadingMenu.reset();
    m_loading = true;
    load(url);
}

void HtmlView::request(Pending next)
{
    if (m_loading || m_patching) {
        m_pending = std::move(next);
        return;
    }
    if (next.headCode) {
        startMenuPage(MenuPage{next.html, next.baseUrl, *next.headCode});
        return;
    }
    m_loadingMenu.reset();
    startHtml(next.html, next.baseUrl);
}

void HtmlView::startPending()
{
    if (!m_pending)
        return;
    Pending next = std::move(*m_pending);
    m_pending.reset();
    request(std::move(next));
}

void HtmlView::startMenuPage(const MenuPage& menu)
{
    if (m_shownMenu && m_shownMenu->headCode == menu.headCode && m_shownMenu->baseUrl == menu.baseUrl) {
        // The same page again still runs its script: a load would show the
        // option marked selected, whatever the author chose meanwhile.
        const QString script = MenuPatch::Script(m_shownMenu->html, menu.html, m_pageMark);
        if (!script.isEmpty()) {
            m_patching = true;
            page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                  [this, alive = m_alive, menu](const QVariant& result) {
                                      if (*alive)
                                          onPatched(menu, result);
                                  });
            return;
        }
    }
    m_loadingMenu = menu;
    startHtml(menu.html, menu.baseUrl);
}

void HtmlView::onPatched(const MenuPage& menu, const QVariant& result)
{
    m_patching = false;
    if (result.toString() == QLatin1String(MenuPatch::Done)) {
        // Unless the view went elsewhere meanwhile.
        if (!m_loading && m_shownMenu)
            m_shownMenu = menu;
    } else {
        // The document is not the page it was thought to be: load the page.
        m_shownMenu.reset();
        if (!m_pending)
            m_pending = Pending{menu.html, menu.baseUrl, menu.headCode};
    }
    if (m_pending)
        startPending();
    else
        emit menuPageShown();
}

void HtmlView::onLoadStarted()
{
    m_loading = true;
    // A load this view did not start: the page navigated elsewhere.
    if (!m_ownLoadStarting)
        m_loadingMenu.reset();
    m_ownLoadStarting = false;
    m_shownMenu.reset();
}

void HtmlView::startHtml(const QByteArray& html, const QUrl& baseUrl)
{
    m_loading = true;
    m_ownLoadStarting = true;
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
        m_largePageMark = std::make_unique<core::FileInUseMark>(
            QFile::encodeName(m_largePage->fileName()).toStdString());
        if (!m_largePageMark->Held()) {
            // Removed as left over in the instant between its making and
            // the lock: a copy of another name.
            m_largePageMark.reset();
            m_largePage = std::make_unique<QTemporaryFile>(
                QDir(QDir::tempPath()).filePath(QStringLiteral("valtrove-page-XXXXXX.htm")));
        }
    }
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray served = html.startsWith(bom) ? withBase(html.mid(bom.size()), baseUrl) : withBase(html, baseUrl);
    const QString reason = m_largePage->open() ? writeCopy(*m_largePage, bom, served) : m_largePage->errorString();
    if (!reason.isEmpty()) {
        // What was written of the copy goes at once, not when the view goes.
        m_largePageMark.reset();
        m_largePage.reset();
        m_loadingMenu.reset();
        // Without a place for the copy the page cannot be shown; say so in
        // the view rather than show an old page.
        setHtml(QStringLiteral("<p>The preview cannot be shown: the page cannot be copied into %1: %2</p>")
                    .arg(QDir::toNativeSeparators(QDir::tempPath()).toHtmlEscaped(), reason.toHtmlEscaped()));
        return;
    }
    m_largePage->close();
    load(QUrl::fromLocalFile(m_largePage->fileName()));
}

void HtmlView::onLoadFinished(bool ok)
{
    m_loading = false;
    const bool menuLoaded = m_loadingMenu.has_value();
    if (ok && m_loadingMenu) {
        m_shownMenu = std::move(m_loadingMenu);
        // Patches check the mark, so none lands in another document.
        page()->runJavaScript(MenuPatch::MarkScript(++m_pageMark), QWebEngineScript::ApplicationWorld);
    }
    m_loadingMenu.reset();
    // Assistive technology calls a page by its title; a page without one
    // is called as the view is. Only the shown document changes, never the
    // page's bytes.
    if (ok && !accessibleName().isEmpty()) {
        const QString name = QString::fromUtf8(
            QJsonDocument(QJsonArray{accessibleName()}).toJson(QJsonDocument::Compact));
        page()->runJavaScript(QStringLiteral("if (!document.title) document.title = %1[0];").arg(name),
                              QWebEngineScript::ApplicationWorld);
    }
    if (m_pending)
        startPending();
    else if (menuLoaded)
        emit menuPageShown();
}

}  // namespace valtrove::ui
