// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowParts.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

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
