/*
 * Shows a code viewer with a caption and a button in a titled group box. The arrangement passed to
 * the constructor decides who places them: Stacked gives them to a vertical layout, while Beside
 * has no layout and relies on placeBeside(). That method runs again on each resize and when
 * setCaptionPlace() stores a new caption position.
 */
#include "ui/snippet_box.h"

#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/sliding_label.h"

namespace valtrove::ui {

namespace {

// Beside: the right-hand column of button and caption.
constexpr int ColumnWidth = 194;
constexpr int Margin = 6;
constexpr int TitleHeight = 18;
constexpr int ButtonHeight = 25;

}  // namespace

SnippetBox::SnippetBox(Arrangement arrangement, const QString& title, const QString& caption,
                       CodeView::Language language, const QString& buttonText, const QIcon& buttonIcon,
                       QWidget* parent)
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
    }
}

void SnippetBox::setNames(const QString& box, const QString& caption, const QString& viewer, const QString& button)
{
    setObjectName(box);
    m_caption->setObjectName(caption);
    m_viewer->setObjectName(viewer);
    m_button->setObjectName(button);
}

// Takes effect only for Beside; in Stacked the layout places the caption.
void SnippetBox::setCaptionPlace(int top, int height)
{
    m_captionTop = top;
    m_captionHeight = height;
    placeBeside();
}

// The fixed size also binds placeBeside(): its setGeometry() still moves the viewer, but Qt clamps
// the size.
void SnippetBox::setFixedViewerSize(const QSize& size)
{
    m_viewer->setScrollBarsVisible(false);
    m_viewer->setFixedSize(size);
}

void SnippetBox::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    placeBeside();
}

void SnippetBox::placeBeside()
{
    if (m_arrangement != Arrangement::Beside)
        return;
    // Left edge of the button column: a width of 600 gives 600 - 6 - 194 = 400. The viewer is then
    // 388 wide and ends at 394, one margin short of the button.
    const int column = width() - Margin - ColumnWidth;
    m_viewer->setGeometry(Margin, TitleHeight, column - 2 * Margin, height() - TitleHeight - Margin);
    m_button->setGeometry(column, TitleHeight, ColumnWidth, ButtonHeight);
    // A sliding caption keeps its own x until it arrives.
    if (!m_caption->isSliding())
        m_caption->setGeometry(column + 2, m_captionTop, ColumnWidth, m_captionHeight);
}

}  // namespace valtrove::ui
