// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "joblist/JobList.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

class QDropEvent;
class QKeyEvent;
class QMouseEvent;
class QTreeWidget;
class WindowPointer;

// The faint text an empty list shows.
inline const char* const kEmptyListHint
    = QT_TRANSLATE_NOOP("JobListView", "Drop PDF files or folders here");

// The row a drag reveals when the pointer is at this height on the screen:
// the row above the one under the pointer when higher than 305, the row below
// from 365 on, none in between or past either end. Rows count from 0; -1 is
// none.
int RowToReveal(int screenY, int rowUnderPointer, int rowCount);

// The user's gestures on the job list: Delete and double-click remove the
// selected row, and pressing on a row and moving the mouse moves its text
// along, exchanging it with each row the pointer reaches. Removing does
// nothing while the window shows the busy pointer. Files and folders dragged
// from the desktop may be dropped on the list; its own rows never leave it.
// Long paths are shortened in the middle, so that the file name stays in
// sight, and an empty list says what can be dropped on it.
class JobListView final : public QObject
{
    Q_OBJECT

public:
    JobListView(QTreeWidget* listView, WindowPointer& windowPointer, QString dragCursorPath,
                QObject* parent = nullptr);

    JobList& jobs() { return m_jobs; }
    bool isDragging() const { return m_dragging; }
    // While a run reads the rows, no gesture may change them.
    void setLocked(bool locked) { m_locked = locked; }

signals:
    // Local files and folders were dropped on the list, in the drag's order.
    void filesDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListView1_ItemClick();
    void ListView1_MouseDown();
    void ListView1_MouseUp();
    // True when the move belonged to a drag and is used up by it.
    bool ListView1_MouseMove(const QMouseEvent& event);
    void ListView1_KeyDown(const QKeyEvent& event);
    void ListView1_DblClick();
    // Takes the drag or drop when it carries local files; otherwise the
    // pointer shows that nothing can be dropped. True when taken.
    bool takeFileDrag(QDropEvent& event);
    void removeSelectedUnlessBusy();
    bool keepSelectionOnEmptyArea(const QMouseEvent& event);
    void paintEmptyListHint();

    QTreeWidget* m_view;
    QObject* m_viewport;
    WindowPointer& m_windowPointer;
    const QString m_dragCursorPath;
    JobList m_jobs;
    bool m_dragging = false;
    bool m_locked = false;
    QPersistentModelIndex m_dragItem;
};
