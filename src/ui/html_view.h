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
class HtmlView : public QWebEngineView {
    Q_OBJECT
public:
    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    void showHtml(const QByteArray& html, const QUrl& baseUrl);
    void showUrl(const QUrl& url);
    bool isLoading() const { return m_loading; }

    // setContent() passes the page as a data URL, which Chromium caps at
    // 2 MB; larger pages are loaded from a private temporary file.
    static constexpr qsizetype MaxInlinePage = 1536 * 1024;

private:
    struct Pending {
        QByteArray html;
        QUrl baseUrl;
    };
    void startHtml(const QByteArray& html, const QUrl& baseUrl);
    void onLoadFinished();

    bool m_loading = false;
    std::optional<Pending> m_pending;
    std::unique_ptr<QTemporaryFile> m_largePage;  // the copy of a large page the view shows
    // Held while the copy exists, so that a later start of the program does
    // not take it for a copy left by a killed one.
    std::unique_ptr<core::FileInUseMark> m_largePageMark;
};

}  // namespace valtrove::ui
