#pragma once
// The builder's menu as the author has set it so far. Controls write into
// it; the preview, the code page and the save question read from it.

#include <QObject>
#include <functional>

#include "core/menu_definition.h"

namespace valtrove::ui {

class MenuModel : public QObject {
    Q_OBJECT
public:
    explicit MenuModel(QObject* parent = nullptr);

    const core::MenuDefinition& definition() const { return m_menu; }

    // Each setter emits changed() once, and only when the menu came out
    // different.
    void setDefinition(const core::MenuDefinition& menu);
    void setMenuName(const std::string& name);
    void setEntries(std::vector<core::MenuEntry> entries);
    // `edit` receives the style to change in place.
    void updateStyle(const std::function<void(core::MenuStyle&)>& edit);

    // Changed since the last markUnmodified(): start-up, load or save.
    bool isModified() const { return m_menu != m_unmodified; }
    void markUnmodified() { m_unmodified = m_menu; }

signals:
    // Once for every change of the menu.
    void changed();

private:
    core::MenuDefinition m_menu;
    core::MenuDefinition m_unmodified;
};

}  // namespace valtrove::ui
