// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QPushButton;

// Building blocks of the program's two windows, whose controls are drawn at
// fixed positions.

// A window with a title bar, a close box, a minimise and a maximise box.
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
    // How far each edge of a control moves, as a part of the window's
    // growth: 0 stays, 1 moves as far as the window's edge, 0.5 half as far
    // (two controls side by side share the room).
    struct Follow
    {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
    };
    void add(QWidget* control, Qt::Edges following);
    void add(QWidget* control, Follow follow);
    // growth: how much larger than its smallest size the window is now.
    void apply(QSize growth) const;

private:
    struct Placed
    {
        QWidget* control;
        Follow follow;
        QRect base;
    };
    QList<Placed> m_placed;
};

// Window font: Arial 9 pt bold.
QFont WindowFont();

// How much larger than drawn the desktop's font setting asks the windows to
// be: the application font's size over 10 pt, the usual desktop size. Never
// below 1: the windows are drawn for small fonts already.
double DesktopFontScale();

// Makes a window drawn at its smallest size `scale` times as large: the place
// and size of each control on it and in its frames, every font set on the
// window or a control, and the window's smallest size, to which it is
// resized. Before the window's GrowingLayout takes the controls' places.
void ScaleWindow(QWidget* window, double scale);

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
