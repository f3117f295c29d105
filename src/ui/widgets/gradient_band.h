#pragma once
#include <QColor>
#include <QWidget>

namespace valtrove::ui {

// A band filled with concentric ellipses that step from the window colour
// at the rim to white in the middle, with one line of text centred on it.
class GradientBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int Steps = 14;

    explicit GradientBand(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_textColor = Qt::red;
};

}  // namespace valtrove::ui
