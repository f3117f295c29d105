#pragma once
#include <QByteArray>
#include <QUrl>
#include <QWebEngineView>
#include <memory>
#include <optional>

class QTemporaryFile;

namespace valtrove::core {
class FileInUseMark;
}

namespace valtrove::ui {

// The embedded browser. showHtml() hands the view a page's bytes with a base
// URL, so the page renders as HTML whatever its file is called and relative
// links resolve against the base. While a page is loading, only the newest
// page waits for its turn: changes never queue up loads.
//
// showMenuPage() shows a menu's preview page. While the view still shows the
// menu page it was last given, a newer one is patched into the shown
// document instead of loaded: only the options that changed, or the body.
// It loads the page when the head code or the base changed, when the view
// went elsewhere since (the author chose an option), or when a patch fails.
// At most one patch runs, and only the newest page waits behind it.
class HtmlView : public QWebEngineView {
    Q_OBJECT
public:
    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    void showHtml(const QByteArray& html, const QUrl& baseUrl);
    void showUrl(const QUrl& url);
    // `headCode`: the page's head script, or any part of the page that
    // holds it; a page with other head code is loaded.
    void showMenuPage(const QByteArray& html, const QUrl& baseUrl, const QByteArray& headCode);
    bool isLoading() const { return m_loading; }
    // A page is loading or being patched in, or one waits for its turn.
    bool isBusy() const { return m_loading || m_patching || m_pending; }

    // setContent() passes the page as a data URL, which Chromium caps at
    // 2 MB; larger pages are loaded from a private temporary file.
    static constexpr qsizetype MaxInlinePage = 1536 * 1024;

signals:
    // The newest menu page given is shown, loaded or patched in.
    void menuPageShown();

private:
    struct Pending {
        QByteArray html;
        QUrl baseUrl;
        std::optional<QByteArray> headCode;  // set for a menu page
    };
    struct MenuPage {
        QByteArray html;
        QUrl baseUrl;
        QByteArray headCode;
    };
    // Starts `next` now, or keeps it as the page waiting for its turn.
    void request(Pending next);
    void startHtml(const QByteArray& html, const QUrl& baseUrl);
    void startMenuPage(const MenuPage& menu);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onPatched(const MenuPage& menu, const QVariant& result);
    void startPending();

    bool m_loading = false;
    bool m_patching = false;
    std::optional<Pending> m_pending;
    // The menu page whose load runs or is about to start.
    std::optional<MenuPage> m_loadingMenu;
    bool m_ownLoadStarting = false;
    // The menu page the document holds; none once the view went elsewhere.
    std::optional<MenuPage> m_shownMenu;
    quint64 m_pageMark = 0;
    // Cleared when the view goes: a script's result may come later.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<QTemporaryFile> m_largePage;  // the copy of a large page the view shows
    // Held while the copy exists, so that a later start of the program does
    // not take it for a copy left by a killed one.
    std::unique_ptr<core::FileInUseMark> m_largePageMark;
};

}  // namespace valtrove::ui
