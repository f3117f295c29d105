#include "ui/widgets/snippet_box.h"

#include <QGridLayout>
#include <QIcon>
#include <algorithm>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets/sliding_label.h"
#include "ui/widgets/theme.h"

namespace valtrove::ui {

namespace {

// Beside: the right-hand column of button and caption.
constexpr int ColumnWidth = 194;
constexpr int Margin = 6;
constexpr int TitleHeight = 18;
constexpr int ButtonHeight = 25;

}  // namespace

SnippetBox::SnippetBox(Arrangement arrangement, const QString& title, const QString& caption,
                       CodeView::Language language, const QString& buttonText, const QIcon& buttonIcon, QWidget* parent)
    : QGroupBox(title, parent)
    , m_arrangement(arrangement)
    , m_caption(new SlidingLabel(caption, this))
    , m_viewer(new CodeView(CodeView::Mode::Viewer, language, this))
    , m_button(new QPushButton(buttonIcon, buttonText, this))
{
    m_button->setAutoDefault(false);  // Enter belongs to the window's editor, never to this button
    if (arrangement == Arrangement::Stacked) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(Margin, 4, Margin, Margin);
        layout->setSpacing(4);
        layout->addWidget(m_caption);
        layout->addWidget(m_viewer);
        layout->addWidget(m_button);
        return;
    }
    // Beside: the viewer takes the room on the left; on the right, a column
    // at least ColumnWidth wide holds the button and, lower, the caption.
    m_beside = new QGridLayout(this);
    m_beside->setContentsMargins(Margin, 2, Margin, Margin);
    m_beside->setHorizontalSpacing(Margin);
    m_beside->setVerticalSpacing(0);
    m_beside->addWidget(m_viewer, 0, 0, 4, 1);
    m_beside->addWidget(m_button, 0, 1);
    m_beside->addWidget(m_caption, 2, 1, Qt::AlignTop);
    m_beside->setColumnStretch(0, 1);
    m_beside->setColumnMinimumWidth(1, ColumnWidth);
    m_beside->setRowStretch(3, 1);
    m_caption->setIndent(2);
    SetLeastSize(m_button, {0, ButtonHeight});
    setCaptionPlace(m_captionTop, m_captionHeight);
}

void SnippetBox::setNames(const QString& box, const QString& caption, const QString& viewer, const QString& button)
{
    setObjectName(box);
    m_caption->setObjectName(caption);
    m_viewer->setObjectName(viewer);
    m_button->setObjectName(button);
}

void SnippetBox::setCaptionPlace(int top, int height)
{
    m_captionTop = top;
    m_captionHeight = height;
    if (!m_beside)
        return;
    // The caption stands `top` pixels below the box's top edge, below the
    // button, and is at least `height` tall, or as tall as its text.
    m_beside->setRowMinimumHeight(1, std::max(0, top - TitleHeight - ButtonHeight));
    SetLeastSize(m_caption, {0, height});
}

void SnippetBox::setFixedViewerSize(const QSize& size)
{
    m_viewer->setScrollBarsVisible(false);
    m_viewer->setFixedSize(size);
}

}  // namespace valtrove::ui
