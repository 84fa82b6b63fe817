// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QObject>
#include <QSet>
#include <QString>

#include <initializer_list>

class QWidget;

// The pointer values a window shows: the arrow, the busy hourglass while a
// long operation runs, and the custom hand over command buttons.
enum class MousePointer { Default = 0, Busy = 11, Custom = 99 };

// The pointer of one window and its hover rule: the hand over the command
// buttons, the arrow over the window's surface and the other parts it is told
// of. Hovering never replaces the busy pointer, which is the one sign that a
// long operation is under way.
class WindowPointer final : public QObject
{
public:
    explicit WindowPointer(QWidget* window);
    Q_DISABLE_COPY_MOVE(WindowPointer)

    // Parts of the window over which the pointer becomes the hand.
    void watchButtons(std::initializer_list<QWidget*> buttons);
    // Parts over which it returns to the arrow.
    void watchSurfaces(std::initializer_list<QWidget*> surfaces);

    MousePointer value() const { return m_value; }
    bool isBusy() const { return m_value == MousePointer::Busy; }
    void set(MousePointer pointer);

    // The pointer moved over a part of the window that asks for `wanted`.
    void hover(MousePointer wanted);

    void setCustomCursor(const QCursor& cursor);
    const QCursor& customCursor() const { return m_custom; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QSet<QObject*> m_buttons;
    MousePointer m_value = MousePointer::Default;
    QCursor m_custom{Qt::PointingHandCursor};
};

// Loads a pointer image (.CUR or .ICO) with its hot spot. Throws ProgramError
// when the file is not a readable pointer image.
QCursor LoadCursorFile(const QString& path);
