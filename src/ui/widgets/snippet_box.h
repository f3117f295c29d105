#pragma once
// A framed piece of generated code: a caption that slides in, a read-only
// code viewer and one button that does something with the code (copy it,
// insert it). The builder's code page shows its two side by side with the
// viewer on the left; the editor's side panel stacks caption, viewer and
// button.

#include <QGroupBox>

#include "ui/widgets/code_view.h"

class QGridLayout;
class QIcon;
class QPushButton;
class QVBoxLayout;

namespace valtrove::ui {

class SlidingLabel;

class SnippetBox : public QGroupBox {
    Q_OBJECT
public:
    enum class Arrangement {
        // The viewer fills the left, the button and caption stand in a
        // column on the right, in a layout; the owner gives the box its
        // place and size.
        Beside,
        // Caption, viewer and button from top to bottom, in a layout.
        Stacked,
    };

    SnippetBox(Arrangement arrangement, const QString& title, const QString& caption, CodeView::Language language,
               const QString& buttonText, const QIcon& buttonIcon, QWidget* parent = nullptr);

    // The names the windows and their tests know the parts by.
    void setNames(const QString& box, const QString& caption, const QString& viewer, const QString& button);

    SlidingLabel* caption() const { return m_caption; }
    CodeView* viewer() const { return m_viewer; }
    QPushButton* button() const { return m_button; }

    // Beside: where the caption's top edge stands and how tall it is.
    void setCaptionPlace(int top, int height);
    // Stacked: a viewer of this fixed size, without scroll bars.
    void setFixedViewerSize(const QSize& size);

private:
    Arrangement m_arrangement;
    SlidingLabel* m_caption;
    CodeView* m_viewer;
    QPushButton* m_button;
    QGridLayout* m_beside = nullptr;  // the Beside arrangement's layout
    int m_captionTop = 44;
    int m_captionHeight = 80;
};

}  // namespace valtrove::ui
