// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QString>

class QWidget;

// The pointer values a window shows: the arrow, the busy hourglass while a
// long operation runs, and the custom hand over command buttons.
enum class MousePointer { Default = 0, Busy = 11, Custom = 99 };

// The pointer of one window. Hovering never replaces the busy pointer, which
// is the one sign that a long operation is under way.
class WindowPointer final
{
public:
    explicit WindowPointer(QWidget* window);
    Q_DISABLE_COPY_MOVE(WindowPointer)

    MousePointer value() const { return m_value; }
    bool isBusy() const { return m_value == MousePointer::Busy; }
    void set(MousePointer pointer);

    // The pointer moved over a part of the window that asks for `wanted`.
    void hover(MousePointer wanted);

    void setCustomCursor(const QCursor& cursor);
    const QCursor& customCursor() const { return m_custom; }

private:
    QWidget* m_window;
    MousePointer m_value = MousePointer::Default;
    QCursor m_custom{Qt::PointingHandCursor};
};

// Loads a pointer image (.CUR or .ICO) with its hot spot. Throws ProgramError
// when the file is not a readable pointer image.
QCursor LoadCursorFile(const QString& path);
