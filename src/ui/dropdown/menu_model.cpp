#include "ui/dropdown/menu_model.h"

namespace valtrove::ui {

MenuModel::MenuModel(QObject* parent) : QObject(parent) {}

void MenuModel::setDefinition(const core::MenuDefinition& menu)
{
    if (menu == m_menu)
        return;
    m_menu = menu;
    emit changed();
}

void MenuModel::setMenuName(const std::string& name)
{
    if (name == m_menu.MenuName)
        return;
    m_menu.MenuName = name;
    emit changed();
}

void MenuModel::setEntries(std::vector<core::MenuEntry> entries)
{
    if (entries == m_menu.Entries)
        return;
    m_menu.Entries = std::move(entries);
    emit changed();
}

void MenuModel::updateStyle(const std::function<void(core::MenuStyle&)>& edit)
{
    core::MenuStyle style = m_menu.Style;
    edit(style);
    if (style == m_menu.Style)
        return;
    m_menu.Style = std::move(style);
    emit changed();
}

}  // namespace valtrove::ui
