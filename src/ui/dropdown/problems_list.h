#pragma once
// Every problem of the menu in a list that drops down from the problems
// line: gravest first, each with its level's icon, its place (the entry and
// column, or the field) and what to do. Choosing one reports it; Escape
// closes the list and leaves the focus where it was.

#include <QFrame>
#include <QString>
#include <vector>

#include "core/menu_check.h"

class QListWidget;
class QListWidgetItem;

namespace valtrove::ui {

class ProblemsList : public QFrame {
    Q_OBJECT
public:
    explicit ProblemsList(QWidget* parent);

    // Shows `problems` below `anchor` (above it where the screen has no room
    // below), the gravest one current.
    void showFor(std::vector<core::MenuProblem> problems, QWidget* anchor);

    // "Warning - Entry 2, URL: ..." as the list and its tooltips say it.
    static QString Describe(const core::MenuProblem& problem);
    // The problems, gravest first, in their order otherwise.
    static std::vector<core::MenuProblem> GravestFirst(std::vector<core::MenuProblem> problems);

signals:
    // The author chose this problem; the list has closed.
    void chosen(const core::MenuProblem& problem);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(QListWidgetItem* item);

    QListWidget* m_list;
    std::vector<core::MenuProblem> m_problems;
};

}  // namespace valtrove::ui
