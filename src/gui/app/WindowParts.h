// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QPushButton;

// Building blocks of the program's two windows, whose controls are drawn at
// fixed positions.

// A window with a title bar, a close box and a minimise box, but no maximise.
Qt::WindowFlags FixedWindowFlags();

// The same with a maximise box, for a window that can grow.
Qt::WindowFlags ResizableWindowFlags();

// Lets screen readers present the window as a window of its own, under the
// given name; a plain widget window would read as a filler titled like the
// other window.
void NameWindow(QWidget* window, const QString& accessibleName);

// Moves and stretches controls as their window grows past its smallest size.
// Each control keeps the place it had when added; the edges it is given
// follow the window's right and bottom edges by as much as the window has
// grown (a control inside a frame that widens follows the frame alike).
class GrowingLayout final
{
public:
    void add(QWidget* control, Qt::Edges following);
    // growth: how much larger than its smallest size the window is now.
    void apply(QSize growth) const;

private:
    struct Placed
    {
        QWidget* control;
        Qt::Edges following;
        QRect base;
    };
    QList<Placed> m_placed;
};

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
