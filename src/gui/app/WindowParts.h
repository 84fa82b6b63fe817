// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QPushButton;

// Building blocks of the program's two windows, which are drawn at fixed
// positions and cannot be resized.

// A window with a title bar, a close box and a minimise box, but no maximise.
Qt::WindowFlags FixedWindowFlags();

// Window font: Arial 9 pt bold.
QFont WindowFont();

// A control with its object name (the name tests and handlers know it by) at
// its place in the parent.
template <typename T>
T* MakeControl(QWidget* parent, const char* name, QRect geometry)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

// A command button: Arial 11.25 pt bold. Enter presses it while it has the
// focus, as Space does. A button whose caption is a sign ("?", "...") gets a
// name a screen reader can say.
QPushButton* MakeCommandButton(QWidget* parent, const char* name, const QString& text,
                               QRect geometry);

// Places the window in the middle of the primary screen.
void CentreOnScreen(QWidget* window);
