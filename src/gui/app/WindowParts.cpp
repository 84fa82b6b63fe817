// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowParts.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

Qt::WindowFlags FixedWindowFlags()
{
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
           | Qt::MSWindowsFixedSizeDialogHint;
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
    return button;
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}
