// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/JobList.h"

#include "platform/ProgramError.h"

#include <QTreeWidget>

JobList::JobList(QTreeWidget* view)
    : m_view(view)
{
}

void JobList::AddJob(const QString& path)
{
    m_view->addTopLevelItem(new QTreeWidgetItem(QStringList{path}));
}

void JobList::AddJobs(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(paths.size());
    for (const QString& path : paths)
        rows.append(new QTreeWidgetItem(QStringList{path}));
    m_view->addTopLevelItems(rows);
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
