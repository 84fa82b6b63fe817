// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MousePointer.h"

#include "platform/IconFile.h"
#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

WindowPointer::WindowPointer(QWidget* window)
    : m_window(window)
{
    // Watching the window itself makes the pointer go back to the arrow whenever a move reaches
    // the window's own surface.
    watchSurfaces({window});
}

void WindowPointer::watchButtons(std::initializer_list<QWidget*> buttons)
{
    for (QWidget* button : buttons) {
        // Recorded so that eventFilter can tell a button's moves from a surface's; the button is
        // then filtered like any surface.
        m_buttons.insert(button);
        watchSurfaces({button});
    }
}

void WindowPointer::watchSurfaces(std::initializer_list<QWidget*> surfaces)
{
    for (QWidget* surface : surfaces) {
        // Tracking makes moves arrive while no mouse button is held, which hovering depends on.
        surface->setMouseTracking(true);
        surface->installEventFilter(this);
    }
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event)
{
    // All other events go on to their target untouched.
    if (event->type() != QEvent::MouseMove)
        return false;
    // Any watched part not registered as a button counts as a surface and asks for the arrow; the
    // move still goes on to it.
    if (!m_buttons.contains(watched)) {
        hover(MousePointer::Default);
        return false;
    }
    hover(MousePointer::Custom);
    // A button ignores a move without a pressed mouse button, which would then
    // reach the window underneath and reset the pointer.
    return static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton;
}

void WindowPointer::set(MousePointer pointer)
{
    // Stored before the cursor changes, so isBusy and hover see the new value at once.
    m_value = pointer;
    switch (pointer) {
    case MousePointer::Default:
        // Unsetting lets the window fall back to its parent's cursor instead of a fixed arrow.
        m_window->unsetCursor();
        break;
    case MousePointer::Busy:
        m_window->setCursor(Qt::WaitCursor);
        break;
    case MousePointer::Custom:
        m_window->setCursor(m_custom);
        break;
    }
}

void WindowPointer::hover(MousePointer wanted)
{
    // Busy ends only through an explicit set call; skipping a repeated value keeps each move from
    // setting the same cursor again.
    if (!isBusy() && m_value != wanted)
        set(wanted);
}

void WindowPointer::setCustomCursor(const QCursor& cursor)
{
    m_custom = cursor;
    // A new hand shape shows at once if the hand is up; otherwise it waits for the next hover over
    // a button.
    if (m_value == MousePointer::Custom)
        set(MousePointer::Custom);
}

QCursor LoadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProgramError(
            QCoreApplication::translate("MousePointer", "File not found: %1").arg(path));
    const PointerImage pointer = DecodePointerImage(file.readAll());
    // A file that opens but decodes to a null image is reported as an invalid picture rather than
    // a missing one.
    if (pointer.image.isNull())
        throw ProgramError(
            QCoreApplication::translate("MousePointer", "Invalid picture: %1").arg(path));
    // The hot spot read from the file becomes the cursor's click point.
    return QCursor(QPixmap::fromImage(pointer.image), pointer.hotSpot.x(), pointer.hotSpot.y());
}
