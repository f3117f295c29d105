#pragma once
// Small helpers the builder window and its pages make their controls with.

#include <QIcon>
#include <QLatin1String>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QToolButton>

namespace valtrove::ui {

// `widget`, named `name` (its objectName, by which tests find it).
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

inline QPushButton* pictureButton(const char* name, const QString& text, const char* icon, QWidget* parent)
{
    auto* button = named(new QPushButton(text, parent), name);
    button->setIcon(QIcon(QLatin1String(icon)));
    return button;
}

inline QToolButton* flatPictureButton(const char* name, const char* icon, const QString& tip, QWidget* parent)
{
    auto* button = named(new QToolButton(parent), name);
    button->setAutoRaise(true);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace valtrove::ui
