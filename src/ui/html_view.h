#pragma once
#include <QByteArray>
#include <QUrl>
#include <QWebEngineView>
#include <optional>

namespace valtrove::ui {

// The embedded browser. showHtml() hands the view a page's bytes with a base
// URL, so the page renders as HTML whatever its file is called and relative
// links resolve against the base. While a page is loading, only the newest
// page waits for its turn: changes never queue up loads.
class HtmlView : public QWebEngineView {
    Q_OBJECT
public:
    explicit HtmlView(QWidget* parent = nullptr);

    void showHtml(const QByteArray& html, const QUrl& baseUrl);
    void showUrl(const QUrl& url);
    bool isLoading() const { return m_loading; }

private:
    struct Pending {
        QByteArray html;
        QUrl baseUrl;
    };
    void startHtml(const QByteArray& html, const QUrl& baseUrl);
    void onLoadFinished();

    bool m_loading = false;
    std::optional<Pending> m_pending;
};

}  // namespace valtrove::ui
