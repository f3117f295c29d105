#pragma once
#include <QLabel>

namespace valtrove::ui {

// A label that looks like a link while the mouse is over it: pointing-hand
// cursor and underlined text. It does not react to clicks.
class HotLabel : public QLabel {
    Q_OBJECT
public:
    explicit HotLabel(QWidget* parent = nullptr);
    explicit HotLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setUnderlined(bool on);
};

}  // namespace valtrove::ui
