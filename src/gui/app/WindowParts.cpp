// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowParts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// What the sign buttons of the two windows do, in words.
QString spokenName(const QString& caption)
{
    if (caption == QLatin1String("?"))
        return QStringLiteral("Compression method help");
    if (caption == QLatin1String("..."))
        return QStringLiteral("Choose output folder");
    return QString();
}

} // namespace

Qt::WindowFlags FixedWindowFlags()
{
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
           | Qt::MSWindowsFixedSizeDialogHint;
}

Qt::WindowFlags ResizableWindowFlags()
{
    return FixedWindowFlags() | Qt::WindowMaximizeButtonHint;
}

namespace {

const char* const kNamedWindow = "tollhavenNamedWindow";

QAccessibleInterface* namedWindowInterface(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType() || !object->property(kNamedWindow).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

void NameWindow(QWidget* window, const QString& accessibleName)
{
    QAccessible::installFactory(namedWindowInterface);
    window->setProperty(kNamedWindow, true);
    window->setAccessibleName(accessibleName);
}

void GrowingLayout::add(QWidget* control, Qt::Edges following)
{
    m_placed.append({control, following, control->geometry()});
}

void GrowingLayout::apply(QSize growth) const
{
    const int dx = std::max(0, growth.width());
    const int dy = std::max(0, growth.height());
    for (const Placed& placed : m_placed) {
        QRect rect = placed.base;
        if (placed.following & Qt::LeftEdge)
            rect.setLeft(rect.left() + dx);
        if (placed.following & Qt::RightEdge)
            rect.setRight(rect.right() + dx);
        if (placed.following & Qt::TopEdge)
            rect.setTop(rect.top() + dy);
        if (placed.following & Qt::BottomEdge)
            rect.setBottom(rect.bottom() + dy);
        placed.control->setGeometry(rect);
    }
}

QFont WindowFont()
{
    return QFont(QStringLiteral("Arial"), 9, QFont::Bold);
}

QPushButton* MakeCommandButton(QWidget* parent, const char* name, const QString& text,
                               QRect geometry)
{
    auto* button = MakeControl<QPushButton>(parent, name, geometry);
    button->setText(text);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    button->setFont(font);
    // Outside a dialog a push button takes Enter only when it is an
    // auto-default button.
    button->setAutoDefault(true);
    button->setAccessibleName(spokenName(text));
    return button;
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}
