// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/RunProgress.h"

#include "platform/FileHelpers.h"

#include <algorithm>
#include <cmath>

RunProgress::RunProgress(int jobCount)
    : m_jobs(std::max(0, jobCount))
{
}

void RunProgress::jobStarted(int index, const QString& input)
{
    if (!has(index))
        return;
    m_jobs[index].input = input;
    m_jobs[index].started = ++m_starts;
    m_jobs[index].underWay = !m_jobs[index].finished;
}

void RunProgress::jobProgress(int index, int page, int pageCount)
{
    if (!has(index) || pageCount <= 0 || m_jobs[index].finished)
        return;
    m_jobs[index].pages = pageCount;
    m_jobs[index].page = std::clamp(page, 0, pageCount);
    update();
}

void RunProgress::jobFinished(int index)
{
    if (!has(index))
        return;
    m_jobs[index].finished = true;
    m_jobs[index].underWay = false;
    update();
}

void RunProgress::update()
{
    double known = 0;
    int counted = 0;
    for (const Job& job : std::as_const(m_jobs)) {
        if (job.pages > 0) {
            known += job.pages;
            ++counted;
        }
    }
    const double guess = counted > 0 ? known / counted : 1.0;
    double total = 0;
    double done = 0;
    for (const Job& job : std::as_const(m_jobs)) {
        const double weight = job.pages > 0 ? job.pages : guess;
        total += weight;
        if (job.finished)
            done += weight;
        else if (job.pages > 0 && job.page > 1)
            // On page N, the N - 1 pages before it are done.
            done += job.page - 1;
    }
    if (total > 0)
        m_done = std::max(m_done, std::min(1.0, done / total));
}

int RunProgress::value(int scale) const
{
    return static_cast<int>(std::floor(m_done * scale));
}

QString RunProgress::text() const
{
    const auto job
        = std::max_element(m_jobs.cbegin(), m_jobs.cend(), [](const Job& a, const Job& b) {
              return (a.underWay ? a.started : 0) < (b.underWay ? b.started : 0);
          });
    if (job == m_jobs.cend() || !job->underWay)
        return QString();
    QString text = QStringLiteral("Processing %1 of %2: %3")
                       .arg(job - m_jobs.cbegin() + 1)
                       .arg(m_jobs.size())
                       .arg(FileNameOf(job->input));
    if (job->pages > 0 && job->page > 0)
        text += QStringLiteral(" (page %1 of %2)").arg(job->page).arg(job->pages);
    return text;
}
