// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/RunProgress.h"

#include "platform/FileHelpers.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// More names than this do not fit on a bar.
constexpr int kNamesShown = 3;

} // namespace

// A negative count gives no jobs.
RunProgress::RunProgress(int jobCount)
    : m_jobs(std::max(0, jobCount))
{
}

RunProgress::RunProgress(const QList<qint64>& jobBytes)
    : m_jobs(jobBytes.size())
    , m_byBytes(true)
{
    for (qsizetype i = 0; i < jobBytes.size(); ++i)
        // An empty file still takes its turn.
        m_jobs[i].bytes = std::max<qint64>(1, jobBytes[i]);
}

void RunProgress::jobStarted(int index, const QString& input)
{
    if (!has(index))
        return;
    m_jobs[index].input = input;
    // Starts are numbered from 1 in the order they happen; shownJob picks the highest number among
    // jobs under way, and 0 means never started.
    m_jobs[index].started = ++m_starts;
    // A job started again after it finished is not taken as under way.
    m_jobs[index].underWay = !m_jobs[index].finished;
    // Ghostscript may go through a job again.
    m_jobs[index].checking = false;
    update();
}

void RunProgress::jobProgress(int index, int page, int pageCount)
{
    // Ignores a job that is finished or being checked, and any call without a positive page count.
    if (!has(index) || pageCount <= 0 || m_jobs[index].finished || m_jobs[index].checking)
        return;
    m_jobs[index].pages = pageCount;
    m_jobs[index].page = std::clamp(page, 0, pageCount);
    update();
}

void RunProgress::jobChecking(int index)
{
    if (!has(index) || m_jobs[index].finished)
        return;
    m_jobs[index].checking = true;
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
    // Jobs without a page count weigh the average of the known counts: with 10 and 20 pages known,
    // a third job weighs 15 and the total is 45.
    const double guess = counted > 0 ? known / counted : 1.0;
    double total = 0;
    double done = 0;
    for (const Job& job : std::as_const(m_jobs)) {
        const double weight = m_byBytes ? double(job.bytes) : job.pages > 0 ? job.pages : guess;
        total += weight;
        // A finished job and one being checked count in full.
        if (job.finished || job.checking)
            done += weight;
        else if (job.pages > 0 && job.page > 1)
            // On page N, the N - 1 pages before it are done.
            done += weight * (job.page - 1) / job.pages;
    }
    if (total > 0)
        m_done = std::max(m_done, std::min(1.0, done / total));
    const QString now = text();
    // The last non-empty text is kept, so the status still has words once no job is under way.
    if (!now.isEmpty())
        m_lastText = now;
}

int RunProgress::value(int scale) const
{
    // floor means the full scale is reached only when m_done is 1; 0.999 on a scale of 100 gives
    // 99.
    return static_cast<int>(std::floor(m_done * scale));
}

qint64 RunProgress::secondsLeft(qint64 elapsedMs) const
{
    // Too early an estimate says little: wait for a second and some work done.
    if (m_done <= 0 || elapsedMs < 1000)
        return -1;
    // Elapsed time times the work left over the work done: 30 s at 0.25 gives 30 × 0.75 / 0.25 =
    // 90 s.
    return std::llround(double(elapsedMs) / 1000.0 * (1.0 - m_done) / m_done);
}

bool RunProgress::onlyChecksLeft() const
{
    // Becomes true only when every unfinished job is being checked and at least one is; with all
    // jobs finished it stays false.
    bool checking = false;
    for (const Job& job : std::as_const(m_jobs)) {
        if (job.finished)
            continue;
        if (!job.checking)
            return false;
        checking = true;
    }
    return checking;
}

const RunProgress::Job* RunProgress::shownJob() const
{
    // Jobs not under way rank as 0; when none is under way the first element wins and is turned
    // down by the check below.
    const auto job
        = std::max_element(m_jobs.cbegin(), m_jobs.cend(), [](const Job& a, const Job& b) {
              return (a.underWay ? a.started : 0) < (b.underWay ? b.started : 0);
          });
    return job == m_jobs.cend() || !job->underWay ? nullptr : &*job;
}

RunProgress::Shown RunProgress::shown() const
{
    const Job* job = shownJob();
    if (!job)
        return {};
    // Page 0 tells the caller that no page is shown.
    if (job->checking || job->pages <= 0 || job->page <= 0)
        return {job->input, 0, 0};
    return {job->input, job->page, job->pages};
}

QString RunProgress::text() const
{
    const Job* job = shownJob();
    if (!job)
        return QString();
    QList<const Job*> underWay;
    for (const Job& other : std::as_const(m_jobs)) {
        if (other.underWay)
            underWay.append(&other);
    }
    std::sort(underWay.begin(), underWay.end(),
              [](const Job* a, const Job* b) { return a->started < b->started; });
    QStringList names;
    // With five jobs under way, the bar shows "…" and then the three started last.
    if (underWay.size() > kNamesShown)
        names << QStringLiteral("…");
    for (qsizetype i = std::max<qsizetype>(0, underWay.size() - kNamesShown); i < underWay.size();
         ++i)
        names << FileNameOf(underWay[i]->input);
    // The number is the shown job's place in the list plus one, not a count of the jobs started.
    QString text = QCoreApplication::translate("RunProgress", "Processing %1 of %2: %3")
                       .arg(job - m_jobs.constData() + 1)
                       .arg(m_jobs.size())
                       .arg(names.join(QStringLiteral(", ")));
    const Shown page = shown();
    if (page.page > 0)
        text += QCoreApplication::translate("RunProgress", " (page %1 of %2)")
                    .arg(page.page)
                    .arg(page.pageCount);
    return text;
}

QString RunProgress::statusText(qint64 elapsedMs) const
{
    const QString what
        = onlyChecksLeft()
              ? QCoreApplication::translate("RunProgress", "Checking the last results…")
              : m_lastText;
    if (what.isEmpty())
        return QString();
    QStringList parts{what, ClockText(elapsedMs / 1000)
                                + QCoreApplication::translate("RunProgress", " elapsed")};
    const qint64 left = secondsLeft(elapsedMs);
    // No estimate while only the final checks remain.
    if (left >= 0 && !onlyChecksLeft())
        parts << QCoreApplication::translate("RunProgress", "about %1 left").arg(ClockText(left));
    return parts.join(QStringLiteral(" · "));
}

// 3725 seconds give "1:02:05"; 65 seconds give "1:05".
QString ClockText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString secs = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs);
    return QStringLiteral("%1:%2").arg(minutes).arg(secs);
}
