#include "ui/widgets/sliding_label.h"

#include <QTimeLine>

namespace valtrove::ui {

namespace {
constexpr int StepMilliseconds = 15;
}

SlidingLabel::SlidingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_timeLine(new QTimeLine(1000, this))
{
    setTextFormat(Qt::PlainText);  // captions such as "<head>" are text, not markup
    setAttribute(Qt::WA_TranslucentBackground);
    // The layout keeps the label's room while it waits hidden.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
    m_timeLine->setEasingCurve(QEasingCurve::Linear);
    m_timeLine->setUpdateInterval(StepMilliseconds);  // one frame per step
    connect(m_timeLine, &QTimeLine::frameChanged, this, &SlidingLabel::showStep);
}

void SlidingLabel::startSliding()
{
    m_timeLine->stop();
    m_target = pos();
    m_startX = -width();
    const int steps = qMax(1, (m_target.x() - m_startX + StepPixels - 1) / StepPixels);
    m_timeLine->setFrameRange(0, steps);
    m_timeLine->setDuration(steps * StepMilliseconds);
    show();  // showing lets the layout place the label again, so it moves after
    showStep(0);
    m_timeLine->start();
}

void SlidingLabel::finishSliding()
{
    if (m_timeLine->state() == QTimeLine::Running) {
        m_timeLine->stop();
        move(m_target);
    }
    show();
}

bool SlidingLabel::isSliding() const { return m_timeLine->state() == QTimeLine::Running; }

void SlidingLabel::showStep(int step) { move(qMin(m_startX + step * StepPixels, m_target.x()), m_target.y()); }

}  // namespace valtrove::ui
