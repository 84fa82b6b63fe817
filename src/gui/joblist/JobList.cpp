// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/JobList.h"

#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTreeWidget>

#include <cmath>

namespace {

// The state's words, kept with the row; the mark and the spoken words come
// from them.
constexpr int kStateRole = Qt::UserRole + 1;

// A row whose tool tip is always its text, also after a drag has given it
// another row's path, and under it the state of the last run; the list
// elides long paths, the tool tip shows them whole.
class JobRow final : public QTreeWidgetItem
{
public:
    explicit JobRow(const QString& path)
        : QTreeWidgetItem(QStringList{path})
    {
    }

    // The tool tip and the screen-reader description are built on each query from the state kept
    // in column 0, so moving the text and the state between rows also moves them; every other role
    // falls through to the stored data.
    QVariant data(int column, int role) const override
    {
        const QString state = QTreeWidgetItem::data(0, kStateRole).toString();
        if (role == Qt::ToolTipRole)
            return state.isEmpty() ? text(0) : text(0) + QLatin1Char('\n') + state;
        if (role == Qt::AccessibleDescriptionRole && column == 0)
            return state;
        return QTreeWidgetItem::data(column, role);
    }
};

// Pending gives the empty text, which SetJobState takes as "no state" and uses to clear the mark
// as well.
QString stateWords(JobOutcome outcome, const QString& reason)
{
    switch (outcome) {
    case JobOutcome::Reduced:
        return QCoreApplication::translate("JobList", "reduced");
    case JobOutcome::Kept:
        return QCoreApplication::translate("JobList", "kept");
    case JobOutcome::Failed:
        // A failure with the reason "locked" reads "failed: locked"; an empty reason leaves plain
        // "failed".
        return reason.isEmpty() ? QCoreApplication::translate("JobList", "failed")
                                : QCoreApplication::translate("JobList", "failed: ") + reason;
    case JobOutcome::Stopped:
        return QCoreApplication::translate("JobList", "stopped");
    case JobOutcome::Skipped:
        return QCoreApplication::translate("JobList", "skipped");
    case JobOutcome::Pending:
        break;
    }
    // Reached for Pending and for any value the switch does not list.
    return QString();
}

// A tick for reduced, a ring for kept as it was, a cross for failed, a bar
// for stopped or skipped: shapes, in the list's own text colour, so that they read on
// any palette and without colour.
QIcon stateMark(JobOutcome outcome, const QColor& colour, int size)
{
    // The pixmap starts transparent, so only the stroke shows over the row's background and
    // selection colour.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The stroke is an eighth of the size but never thinner than 1.5: size 16 gives 2, size 8
    // gives 1.5.
    painter.setPen(QPen(colour, std::max(1.5, s / 8), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    switch (outcome) {
    case JobOutcome::Reduced: {
        QPainterPath tick;
        // Every point is a fraction of the size, so the shape scales with the font height it is
        // drawn for.
        tick.moveTo(s * 0.2, s * 0.55);
        tick.lineTo(s * 0.42, s * 0.78);
        tick.lineTo(s * 0.82, s * 0.25);
        painter.drawPath(tick);
        break;
    }
    case JobOutcome::Kept:
        painter.drawEllipse(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5));
        break;
    case JobOutcome::Stopped:
    case JobOutcome::Skipped:
        painter.drawLine(QPointF(s * 0.25, s * 0.5), QPointF(s * 0.75, s * 0.5));
        break;
    // Failed draws the cross here; Pending never gets a mark, since SetJobState stores no icon
    // when the state's words are empty.
    default:
        painter.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        painter.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    }
    // Ends the painting before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

JobList::JobList(QTreeWidget* view)
    : m_view(view)
{
}

void JobList::AddJob(const QString& path)
{
    // Appends without any duplicate check; the tree takes ownership of the new row.
    m_view->addTopLevelItem(new JobRow(path));
}

void JobList::AddJobs(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(paths.size());
    for (const QString& path : paths)
        rows.append(new JobRow(path));
    // All rows go into the tree in one call rather than one call per row.
    m_view->addTopLevelItems(rows);
}

int JobList::AddNewJobs(const QStringList& paths)
{
    // One pass over the rows, whatever the number of paths.
    QSet<QString> listed;
    // Sized for every existing row plus every new path, the most the set can hold.
    listed.reserve(m_view->topLevelItemCount() + paths.size());
    for (int i = 0; i < m_view->topLevelItemCount(); ++i)
        listed.insert(m_view->topLevelItem(i)->text(0));
    QStringList fresh;
    for (const QString& path : paths) {
        // The set also grows with each accepted path, so repeats inside paths are dropped too:
        // rows {a} and paths {a, b, b} append only b and return 1.
        if (!listed.contains(path)) {
            listed.insert(path);
            fresh.append(path);
        }
    }
    AddJobs(fresh);
    return int(fresh.size());
}

bool JobList::IsInJobList(const QString& path) const
{
    // A linear scan with exact, case-sensitive comparison of each row's text.
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        if (m_view->topLevelItem(i)->text(0) == path)
            return true;
    }
    return false;
}

int JobList::JobCount() const
{
    return m_view->topLevelItemCount();
}

QString JobList::JobText(int position) const
{
    // Positions are 1-based; topLevelItem gives null outside 0..count-1, so position 0 or past
    // JobCount() throws.
    const QTreeWidgetItem* row = m_view->topLevelItem(position - 1);
    if (!row)
        throw ProgramError(QCoreApplication::translate("JobList", "Index out of bounds"));
    return row->text(0);
}

void JobList::RemoveSelectedJob()
{
    const QList<QTreeWidgetItem*> selected = m_view->selectedItems();
    // The view is in single selection mode, so the first selected row is the only one; deleting
    // the item takes it out of the tree.
    if (!selected.isEmpty())
        delete selected.first();
}

void JobList::ClearJobs()
{
    // Deletes every row, and with them their states and marks.
    m_view->clear();
}

void JobList::ExchangeJobs(int first, int second)
{
    QTreeWidgetItem* a = m_view->topLevelItem(first - 1);
    QTreeWidgetItem* b = m_view->topLevelItem(second - 1);
    if (!a || !b)
        throw ProgramError(QCoreApplication::translate("JobList", "Index out of bounds"));
    // The data is exchanged while the rows stay in place, so selection and persistent indexes stay
    // on their positions; the tool tip follows on its own because it is derived. The same position
    // twice leaves everything unchanged.
    for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), kStateRole}) {
        const QVariant value = a->data(0, role);
        a->setData(0, role, b->data(0, role));
        b->setData(0, role, value);
    }
}

void JobList::SetJobState(int position, JobOutcome outcome, const QString& reason)
{
    QTreeWidgetItem* row = m_view->topLevelItem(position - 1);
    if (!row)
        throw ProgramError(QCoreApplication::translate("JobList", "Index out of bounds"));
    const QString words = stateWords(outcome, reason);
    // An invalid value rather than an empty string, so JobState reads empty and the tool tip shows
    // only the path.
    row->setData(0, kStateRole, words.isEmpty() ? QVariant() : QVariant(words));
    // As large as a line of the list's text.
    const int size = m_view->fontMetrics().height();
    // The mark is drawn once, with the palette and font of this moment; a later palette change
    // does not redraw marks already set.
    row->setData(0, Qt::DecorationRole,
                 words.isEmpty() ? QVariant()
                                 : QVariant(stateMark(outcome,
                                                      m_view->palette().color(QPalette::Text),
                                                      size)));
}

QString JobList::JobState(int position) const
{
    const QTreeWidgetItem* row = m_view->topLevelItem(position - 1);
    if (!row)
        throw ProgramError(QCoreApplication::translate("JobList", "Index out of bounds"));
    // An absent state converts to the empty text.
    return row->data(0, kStateRole).toString();
}

void JobList::ClearJobStates()
{
    // Pending clears both the words and the mark of every row.
    for (int i = 1; i <= JobCount(); ++i)
        SetJobState(i, JobOutcome::Pending);
}
