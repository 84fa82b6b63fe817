// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/JobListView.h"

#include "app/MousePointer.h"
#include "joblist/AddFiles.h"
#include "platform/ProgramError.h"

#include <QCursor>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include <utility>

int RowToReveal(int screenY, int rowUnderPointer, int rowCount)
{
    // With the pointer at screen height 300 over row 4 this returns 3; at 330 it returns -1; at
    // 400 over the last row it returns -1.
    if (screenY < 305)
        return rowUnderPointer - 1 >= 0 ? rowUnderPointer - 1 : -1;
    if (screenY > 364)
        return rowUnderPointer + 1 < rowCount ? rowUnderPointer + 1 : -1;
    return -1;
}

JobListView::JobListView(QTreeWidget* listView, WindowPointer& windowPointer,
                         QString dragCursorPath, QObject* parent)
    : QObject(parent)
    , m_view(listView)
    , m_viewport(listView->viewport())
    , m_windowPointer(windowPointer)
    , m_dragCursorPath(std::move(dragCursorPath))
    , m_jobs(listView)
{
    // With one selection at most, RemoveSelectedJob and ListView1_ItemClick can rely on the first
    // selected row.
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTextElideMode(Qt::ElideMiddle);
    // Rows are moved by the gestures below, never dragged out of the list,
    // and the list scrolls only where a drag asks it to. Drops reach the
    // viewport, where the filter below takes the desktop's files.
    m_view->setDragDropMode(QAbstractItemView::DropOnly);
    // The viewport, not the view, receives drags, drops and mouse events, hence both the drop flag
    // and the filter on it.
    m_view->viewport()->setAcceptDrops(true);
    m_view->setAutoScroll(false);
    // Tracking lets moves arrive with no button held, so the window pointer is reset on every
    // move.
    m_view->viewport()->setMouseTracking(true);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // The view emits pressed after it has handled the press, so this runs after
    // ListView1_MouseDown has already set m_dragging.
    connect(m_view, &QAbstractItemView::pressed, this, &JobListView::ListView1_ItemClick);
}

bool JobListView::eventFilter(QObject* watched, QEvent* event)
{
    // Only Delete is taken; other keys reach the view for navigation.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() != Qt::Key_Delete)
            return false;
        ListView1_KeyDown(key);
        return true;
    }
    // Compared with the pointer kept from the start: the list may be half
    // destroyed when its viewport's last events arrive.
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        ListView1_MouseDown();
        // m_dragging is set before the view sees the press; on the empty area the press is
        // swallowed so the view keeps its selection.
        return keepSelectionOnEmptyArea(static_cast<const QMouseEvent&>(*event));
    case QEvent::MouseButtonRelease:
        ListView1_MouseUp();
        // Release always ends the drag and restores the cursor, even when swallowed.
        return keepSelectionOnEmptyArea(static_cast<const QMouseEvent&>(*event));
    case QEvent::MouseMove:
        return ListView1_MouseMove(static_cast<const QMouseEvent&>(*event));
    case QEvent::MouseButtonDblClick:
        ListView1_DblClick();
        // Swallowed so the view performs none of its own double-click handling.
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Returning true only stops the view's own handling; the event's accept or ignore decides
        // what the pointer shows.
        takeFileDrag(static_cast<QDropEvent&>(*event));
        return true;
    case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(*event);
        // Checked again at the drop, since the list may have been locked since the drag entered.
        if (takeFileDrag(drop))
            emit filesDropped(DroppedPaths(drop.mimeData()));
        return true;
    }
    case QEvent::Paint:
        // With no rows there is nothing else to paint.
        if (m_jobs.JobCount() > 0)
            return false;
        paintEmptyListHint();
        return true;
    default:
        return false;
    }
}

bool JobListView::keepSelectionOnEmptyArea(const QMouseEvent& event)
{
    // A click below the last row leaves the selection alone, so that a
    // double-click there removes the selected row.
    if (m_view->itemAt(event.position().toPoint()))
        return false;
    // With the press swallowed the view would not take focus by itself, and Delete needs it.
    m_view->setFocus(Qt::MouseFocusReason);
    return true;
}

bool JobListView::takeFileDrag(QDropEvent& event)
{
    const Qt::DropAction action = DropActionFor(event.possibleActions());
    // Any one reason refuses the drag: locked, no copy or link action, or no local paths.
    if (m_locked || action == Qt::IgnoreAction || DroppedPaths(event.mimeData()).isEmpty()) {
        event.ignore();
        return false;
    }
    event.setDropAction(action);
    event.accept();
    return true;
}

void JobListView::paintEmptyListHint()
{
    QPainter painter(m_view->viewport());
    QFont font = m_view->font();
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(m_view->palette().color(QPalette::PlaceholderText));
    painter.drawText(m_view->viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap,
                     tr(kEmptyListHint));
}

void JobListView::ListView1_ItemClick()
{
    const QList<QTreeWidgetItem*> selected = m_view->selectedItems();
    if (selected.isEmpty())
        return;
    // A persistent index keeps pointing at the dragged row when rows are inserted or removed, and
    // turns invalid when that row goes.
    m_dragItem = m_view->model()->index(m_view->indexOfTopLevelItem(selected.first()), 0);
    QCursor dragCursor(Qt::SizeVerCursor);
    try {
        // LoadCursorFile throws ProgramError when it cannot give the picture; the up-and-down
        // arrow stays then.
        dragCursor = LoadCursorFile(m_dragCursorPath);
    } catch (const ProgramError&) {
        // Without the picture the list shows an up-and-down arrow instead.
    }
    m_view->viewport()->setCursor(dragCursor);
}

void JobListView::ListView1_MouseDown()
{
    m_dragging = true;
}

void JobListView::ListView1_MouseUp()
{
    m_dragging = false;
    m_view->viewport()->unsetCursor();
}

bool JobListView::ListView1_MouseMove(const QMouseEvent& event)
{
    m_windowPointer.hover(MousePointer::Default);
    if (!m_dragging)
        return false;
    // While locked the move is swallowed without exchanging, so the view cannot run its own drag
    // either.
    if (m_locked)
        return true;

    QTreeWidgetItem* target = m_view->itemAt(event.position().toPoint());
    QTreeWidgetItem* dragged
        = m_dragItem.isValid() ? m_view->topLevelItem(m_dragItem.row()) : nullptr;
    // Nothing happens when the pointer is outside the rows, the dragged row is gone, or the target
    // holds the same text, as the dragged row itself does.
    if (!target || !dragged || target->text(0) == dragged->text(0))
        return true;

    const int targetRow = m_view->indexOfTopLevelItem(target);
    // ExchangeJobs counts from 1, the view's rows from 0.
    m_jobs.ExchangeJobs(m_dragItem.row() + 1, targetRow + 1);

    // The selection follows the moved text, and the dragged row is now the target's position.
    m_view->setCurrentItem(target);
    m_dragItem = m_view->model()->index(targetRow, 0);

    // QCursor::pos gives the global screen height, not one relative to the list.
    const int reveal = RowToReveal(QCursor::pos().y(), targetRow, m_view->topLevelItemCount());
    if (reveal >= 0)
        m_view->scrollToItem(m_view->topLevelItem(reveal));
    return true;
}

void JobListView::ListView1_KeyDown(const QKeyEvent&)
{
    removeSelectedUnlessBusy();
}

void JobListView::ListView1_DblClick()
{
    removeSelectedUnlessBusy();
}

void JobListView::removeSelectedUnlessBusy()
{
    // Nothing is removed while locked, while the window shows the busy pointer, or when the list
    // is empty.
    if (!m_locked && !m_windowPointer.isBusy() && m_jobs.JobCount() > 0)
        m_jobs.RemoveSelectedJob();
}
