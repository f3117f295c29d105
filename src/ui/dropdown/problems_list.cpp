/*
 * Sorts a menu's problems by gravity and shows them in a popup list placed next to an anchor
 * widget. showFor keeps the sorted problems in m_problems and adds one list row for each in the
 * same order, so a row number is also an index into that vector. Choosing a row closes the popup
 * first and emits chosen from the event loop afterwards. Describe and GravestFirst need no popup
 * and can serve other views that must use the same wording and order.
 */
#include "ui/dropdown/problems_list.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/widgets/entry_grid.h"

namespace valtrove::ui {

namespace {

// Warning is also the answer for a value outside the three named levels, since it is returned
// after the switch.
QString levelName(core::ProblemLevel level)
{
    switch (level) {
    case core::ProblemLevel::Error:
        return QStringLiteral("Error");
    case core::ProblemLevel::Warning:
        break;
    case core::ProblemLevel::Note:
        return QStringLiteral("Note");
    }
    return QStringLiteral("Warning");
}

// The place as the window names it: the entry and its column, or the
// field's caption.
QString placeName(const core::MenuProblem& problem)
{
    using core::MenuField;
    // Entries count from zero inside and from one on screen: Entry 1 with the URL field reads
    // "Entry 2, URL". For an entry, every field other than URL is called the caption.
    if (problem.Entry >= 0)
        return QStringLiteral("Entry %1, %2")
            .arg(problem.Entry + 1)
            .arg(problem.Field == MenuField::URL ? QStringLiteral("URL") : QStringLiteral("caption"));
    switch (problem.Field) {
    case MenuField::MenuName:
        return QStringLiteral("Menu name");
    case MenuField::Color:
        return QStringLiteral("Text colour");
    case MenuField::Background:
        return QStringLiteral("Background colour");
    case MenuField::Width:
        return QStringLiteral("Width");
    case MenuField::FontWeight:
        return QStringLiteral("Font weight");
    case MenuField::Label:
        return QStringLiteral("Label for screen readers");
    case MenuField::GoButtonText:
        return QStringLiteral("Go button");
    default:
        return QStringLiteral("Menu");
    }
}

}  // namespace

// As a Qt::Popup the frame closes when the user clicks outside it. Long messages wrap, without
// eliding or sideways scrolling, so rows differ in height and uniform item sizes must stay off.
ProblemsList::ProblemsList(QWidget* parent) : QFrame(parent, Qt::Popup), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("ProblemsList1"));
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("Problems of the menu"));
    m_list->setObjectName(QStringLiteral("ProblemsListView1"));
    m_list->setAccessibleName(QStringLiteral("Problems of the menu"));
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemActivated, this, &ProblemsList::choose);
    connect(m_list, &QListWidget::itemClicked, this, &ProblemsList::choose);
}

QString ProblemsList::Describe(const core::MenuProblem& problem)
{
    return levelName(problem.Level) + QStringLiteral(" - ") + placeName(problem) + QStringLiteral(": ")
           + QString::fromStdString(problem.Message);
}

// The list is taken by value, so a caller's own order is kept. The sort is stable: Note, Warning
// A, Error, Warning B becomes Error, Warning A, Warning B, Note.
std::vector<core::MenuProblem> ProblemsList::GravestFirst(std::vector<core::MenuProblem> problems)
{
    // Error < Warning < Note.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const core::MenuProblem& a, const core::MenuProblem& b) { return a.Level < b.Level; });
    return problems;
}

void ProblemsList::showFor(std::vector<core::MenuProblem> problems, QWidget* anchor)
{
    m_problems = GravestFirst(std::move(problems));
    m_list->clear();
    for (const core::MenuProblem& problem : m_problems) {
        auto* item = new QListWidgetItem(EntryGrid::problemIcon(problem.Level), Describe(problem), m_list);
        item->setToolTip(item->text());
    }
    // With no problems the list is emptied and the popup is not opened. The code below relies on a
    // last item to measure.
    if (m_problems.empty())
        return;
    m_list->setCurrentRow(0);

    // As wide as the window allows, up to a comfortable line length; as tall
    // as the problems, up to half the screen.
    const QRect screen = anchor->screen()->availableGeometry();
    // On a screen at least 640 wide, a window of 500 gives 484, one of 1000 is held to 640, and
    // one of 300 is raised to 320.
    const int width = std::clamp(anchor->window()->width() - 16, 320, std::min(640, screen.width()));
    setFixedWidth(width);
    // Wrapped lines are measured at the width the list shows them in.
    setFixedHeight(screen.height() / 2);
    // Hands the new size to the list now instead of at the next pass of the event loop. Without
    // this the rows would be wrapped and measured at the list's former width.
    layout()->activate();
    m_list->doItemsLayout();
    const QRect last = m_list->visualItemRect(m_list->item(m_list->count() - 1));
    // QRect::bottom is the last row of pixels inside the rectangle, hence the 1. With the last
    // item ending at 59 and both frames 1 wide, the height is 59 + 1 + 2 + 2 = 64. Beyond half the
    // screen the list scrolls.
    const int height = last.bottom() + 1 + 2 * m_list->frameWidth() + 2 * frameWidth();
    setFixedHeight(std::min(height, screen.height() / 2));
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (at.y() + this->height() > screen.bottom())
        at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - this->height());
    at.setX(std::clamp(at.x(), screen.left(), screen.right() - this->width()));
    move(at);
    show();
    m_list->setFocus(Qt::PopupFocusReason);
}

void ProblemsList::choose(QListWidgetItem* item)
{
    const int row = m_list->row(item);
    if (row < 0 || row >= int(m_problems.size()))
        return;
    // A copy, because the delayed call below runs after this method has returned, when another
    // showFor may have refilled m_problems. The timer has this object as its context, so nothing
    // is emitted if the popup is destroyed first.
    const core::MenuProblem problem = m_problems[std::size_t(row)];
    close();
    // Once the list has gone and the focus came back to the window.
    QTimer::singleShot(0, this, [this, problem] { emit chosen(problem); });
}

// The list has the focus, so keys arrive here once it has left them unhandled and Qt passes them
// to its parent.
void ProblemsList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace valtrove::ui
