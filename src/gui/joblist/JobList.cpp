// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/JobList.h"

#include "platform/ProgramError.h"

#include <QSet>
#include <QTreeWidget>

namespace {

// A row whose tool tip is always its text, also after a drag has given it
// another row's path; the list elides long paths, the tool tip shows them
// whole.
class JobRow final : public QTreeWidgetItem
{
public:
    explicit JobRow(const QString& path)
        : QTreeWidgetItem(QStringList{path})
    {
    }

    QVariant data(int column, int role) const override
    {
        return QTreeWidgetItem::data(column, role == Qt::ToolTipRole ? Qt::DisplayRole : role);
    }
};

} // namespace

JobList::JobList(QTreeWidget* view)
    : m_view(view)
{
}

void JobList::AddJob(const QString& path)
{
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
    m_view->addTopLevelItems(rows);
}

int JobList::AddNewJobs(const QStringList& paths)
{
    // One pass over the rows, whatever the number of paths.
    QSet<QString> listed;
    listed.reserve(m_view->topLevelItemCount() + paths.size());
    for (int i = 0; i < m_view->topLevelItemCount(); ++i)
        listed.insert(m_view->topLevelItem(i)->text(0));
    QStringList fresh;
    for (const QString& path : paths) {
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
    const QTreeWidgetItem* row = m_view->topLevelItem(position - 1);
    if (!row)
        throw ProgramError(QStringLiteral("Index out of bounds"));
    return row->text(0);
}

void JobList::RemoveSelectedJob()
{
    const QList<QTreeWidgetItem*> selected = m_view->selectedItems();
    if (!selected.isEmpty())
        delete selected.first();
}

void JobList::ClearJobs()
{
    m_view->clear();
}
