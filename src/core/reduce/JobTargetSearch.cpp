// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/JobTargetSearch.h"

#include "reduce/Candidates.h"
#include "reduce/JobCandidates.h"

#include <QFile>

#include <limits>
#include <optional>
#include <utility>

JobTargetSearch::JobTargetSearch(QString preset, ImageSettings own, qint64 target, QString folder,
                                 std::function<QString(int recipe)> candidate)
    : m_preset(std::move(preset))
    , m_own(own)
    , m_target(target)
    , m_folder(std::move(folder))
    , m_candidate(std::move(candidate))
    , m_images(own)
{
}

bool JobTargetSearch::judged(JobCandidates& candidates, qint64 inputSize, bool cutShort)
{
    if (m_target <= 0)
        return false;
    // This run's whole candidates, and Ghostscript's among them.
    const QList<CandidateReport> all = candidates.reports();
    const QList<CandidateReport> ghostscript = candidates.ghostscriptReports();
    // A first run whose result fits needs no other.
    const CandidateChoice whole = ChooseCandidate(all, inputSize);
    if (m_tries.empty() && whole.best >= 0 && all[whole.best].size <= m_target)
        return false;
    // One larger than the input still tells the search how far to go; the
    // job's choice never keeps it.
    const int best = ChooseCandidate(ghostscript, std::numeric_limits<qint64>::max()).best;
    m_tries.push_back({{m_images, best >= 0 ? ghostscript[best].size : -1},
                       best,
                       QString(),
                       best >= 0 ? candidates.restoredIn(best) : QStringList()});
    QList<TargetTry> tries;
    for (const Tried& tried : m_tries)
        tries.append(tried.tried);
    // Cut short at a bound, the job keeps what it has.
    const std::optional<ImageSettings> next = cutShort || candidates.cutShort()
                                                  ? std::nullopt
                                                  : NextTargetTry(m_preset, m_own, m_target, tries);
    const int keep = next ? -1 : ChooseTargetTry(m_preset, tries, m_target);
    const int last = int(tries.size()) - 1;
    if (best >= 0 && keep != last) {
        m_tries.back().file = m_folder + QStringLiteral("/try-%1.pdf").arg(last);
        QFile::rename(m_candidate(best), m_tries.back().file);
    }
    if (next) {
        // Ghostscript's candidates are made afresh from the private copy.
        for (int i = 0; i < JobRecipes().size(); ++i) {
            if (!JobRecipes().at(i).lossless)
                QFile::remove(m_candidate(i));
        }
        candidates.anotherGhostscriptRun();
        m_images = *next;
        return true;
    }
    if (keep >= 0 && keep != last) {
        // The run kept goes back where its candidate lay; this run's are
        // candidates no longer.
        const Tried& kept = m_tries[size_t(keep)];
        const QString place = m_candidate(kept.recipe);
        QFile::remove(place);
        candidates.putBack(kept.recipe, QFile::rename(kept.file, place) ? kept.tried.size : -1,
                           kept.restored);
    }
    return false;
}
