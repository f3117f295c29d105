#pragma once
// The internal editor as the editor tests set it up: a fresh window writing
// its preview into this test process's own folder, its document found by
// name, and no message box left over from an earlier test.

#include <memory>

#include "test_support.h"
#include "ui/edit/edit.h"
#include "ui/widgets/code_view.h"

namespace valtrove::test {

class EditorFixture {
public:
    EditorFixture()
        : form(std::make_unique<ui::TForm4>(nullptr, previewFolder()))
        , document(child<ui::CodeView>(*form, "SynEdit1"))
    {
        ui::Dialogs::takeMessages();
    }

    std::unique_ptr<ui::TForm4> form;
    ui::CodeView* document;  // SynEdit1
};

}  // namespace valtrove::test
