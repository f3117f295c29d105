#pragma once
// The drop-down palette of a SwatchButton: twenty colour cells in four
// columns of five, an "&Other" button and an extra cell for a colour of the
// user's own. Borderless, laid out by its font, and not modal; it closes as
// soon as a colour is picked, on Esc, or on any click. To assistive
// technology it is a list of cells named by their colour, announced as it
// opens and closes, whose highlight is followed as the focus is.

#include <QColor>
#include <QWidget>
#include <array>

class QPushButton;

namespace valtrove::ui {

class SwatchPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int CellCount = 20;  // palette cells, numbered column by column
    static constexpr int ExtraCell = 20;  // the cell beside "&Other"
    static constexpr int CellSize = 18;

    // The extra cell starts with `extraColor`.
    explicit SwatchPalette(const QColor& extraColor, QWidget* parent = nullptr);

    static const std::array<QRgb, CellCount>& cellColors();
    // The top-left corner for a palette of `size` dropped from `anchor`:
    // below it, above it when there is no room, always within `available`.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& available);

    QColor cellColor(int index) const;  // 0..19, or ExtraCell
    QRect cellRect(int index) const;
    QString cellHint(int index) const;  // "RGB = 255 000 000"
    // "Red, #FF0000": the colour's name where it has a common one, and its
    // hexadecimal value.
    static QString colorName(const QColor& color);
    QWidget* cellWidget(int index) const;  // the cell as assistive technology sees it
    int cellAt(const QPoint& pos) const;   // -1 when between cells
    int highlighted() const { return m_highlight; }
    QPushButton* otherButton() const { return m_other; }

    // Opens below (or above) `anchor`, the cell of `current` highlighted.
    void popup(QWidget* anchor, const QColor& current);

signals:
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setHighlight(int index);
    void moveHighlight(int key);
    void pick(int index);
    void chooseOther();
    void announceHighlight();

    friend class SwatchCellAccessible;

    QColor m_extra;
    int m_highlight = -1;
    QPushButton* m_other;
    std::array<QWidget*, CellCount + 1> m_cells{};
};

}  // namespace valtrove::ui
