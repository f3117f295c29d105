#pragma once
// A caption label that is hidden when created and, once started, slides in
// from the left edge of its parent to the place its layout gave it, seven
// pixels a step.

#include <QLabel>
#include <QPoint>

class QTimeLine;

namespace valtrove::ui {

class SlidingLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int StepPixels = 7;

    explicit SlidingLabel(const QString& text, QWidget* parent = nullptr);

    // Starts from just outside the parent's left edge; the label's place is
    // where it stands now, so call this once its layout has placed it.
    void startSliding();
    // Puts the label at its place at once.
    void finishSliding();
    bool isSliding() const;

private:
    void showStep(int step);

    QTimeLine* m_timeLine;
    QPoint m_target;
    int m_startX = 0;
};

}  // namespace valtrove::ui
