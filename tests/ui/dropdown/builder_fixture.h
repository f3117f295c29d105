#pragma once
// The builder window as every builder test sets it up: in a preview folder
// of its own, composed with the editor and the About box as the program
// composes them, shown and active, its controls found by name, and the way
// to its menu, its history and the preview file it writes. A test starts
// with no message box left over from an earlier one, and ends with
// endFixture(), which fails when one came that the test did not take.

#include <QTemporaryDir>
#include <QUndoStack>
#include <memory>

#include "builder_controls.h"
#include "test_support.h"
#include "ui/about/about.h"
#include "ui/dropdown/dropdown.h"
#include "ui/dropdown/menu_model.h"
#include "ui/edit/edit.h"

namespace valtrove::test {

// As main() does: the builder makes its editors through the factory and
// shows its own About box when it asks for one.
inline void composeWindows(ui::TForm2& builder)
{
    builder.setEditorFactory(
        [](QWidget* parent, const PreviewLocation& location) { return new ui::TForm4(parent, location); });
    auto* about = new ui::TForm1(&builder);
    QObject::connect(&builder, &ui::TForm2::aboutRequested, about, &ui::TForm1::exec);
}

// The controls added with the menu's history and options.
struct BuilderExtras {
    explicit BuilderExtras(const ui::TForm2* form)
        : Undo1(child<QAction>(form, "Undo1"))
        , Redo1(child<QAction>(form, "Redo1"))
        , ImportFromPage1(child<QAction>(form, "ImportFromPage1"))
        , MenuOptionsMode1(child<QAction>(form, "MenuOptionsMode1"))
        , TabSheet3(child<QWidget>(form, "TabSheet3"))
        , MenuLabel1(child<QLineEdit>(form, "MenuLabel1"))
        , GoButtonText1(child<QLineEdit>(form, "GoButtonText1"))
        , OpenIn1(child<QComboBox>(form, "OpenIn1"))
        , ShowPromptAgain1(child<QCheckBox>(form, "ShowPromptAgain1"))
    {
    }

    QAction* Undo1;
    QAction* Redo1;
    QAction* ImportFromPage1;
    QAction* MenuOptionsMode1;
    QWidget* TabSheet3;
    QLineEdit* MenuLabel1;
    QLineEdit* GoButtonText1;
    QComboBox* OpenIn1;
    QCheckBox* ShowPromptAgain1;
};

class BuilderFixture {
public:
    BuilderFixture()
        : folder(std::make_unique<QTemporaryDir>())
        , form(std::make_unique<ui::TForm2>(nullptr, PreviewLocation::InFolder(folder->path())))
        , c(std::make_unique<BuilderControls>(form.get()))
        , x(std::make_unique<BuilderExtras>(form.get()))
    {
        ui::Dialogs::takeMessages();
        composeWindows(*form);
        form->show();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("builder window not active");
    }

    ui::MenuModel* menu() const { return form->findChild<ui::MenuModel*>(); }
    QUndoStack* history() const { return menu()->undoStack(); }
    const core::MenuDefinition& definition() const { return form->currentDefinition(); }

    // The preview file once the last change is written.
    QByteArray previewBytes() const
    {
        if (!settlePreview(*form))
            qWarning("the preview file was not written");
        return readAll(form->previewFile());
    }

    std::unique_ptr<QTemporaryDir> folder;  // the preview folder
    std::unique_ptr<ui::TForm2> form;
    std::unique_ptr<BuilderControls> c;
    std::unique_ptr<BuilderExtras> x;
};

}  // namespace valtrove::test
