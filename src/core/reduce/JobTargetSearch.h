// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/ImageSettings.h"
#include "reduce/TargetSearch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class JobCandidates;

// One job's search for a target size ("Fit under …"), driven as its
// Ghostscript runs are judged: each run's smallest whole candidate is kept
// aside until the search is over, then the run the file keeps goes back among
// its candidates. Without a target there is one run, with the person's own
// image settings.
class JobTargetSearch final
{
public:
    // `target`: bytes, 0 for none. The runs kept aside lie in `folder`;
    // `candidate` says where the candidate of a recipe lies.
    JobTargetSearch(QString preset, ImageSettings own, qint64 target, QString folder,
                    std::function<QString(int recipe)> candidate);

    // What the job's next Ghostscript run is given.
    const ImageSettings& images() const { return m_images; }
    // The run under way is a further one: an earlier run is judged.
    bool furtherRun() const { return !m_tries.empty(); }

    // The candidates of a run are all judged. True when a further run is to
    // be made, with images(): this run's candidates are gone and are to be
    // made afresh. False when `candidates` hold what the job chooses from,
    // the run the search keeps among them. `cutShort`: a bound cut the job
    // short, and it runs no further.
    bool judged(JobCandidates& candidates, qint64 inputSize, bool cutShort);

private:
    // A judged run, with the recipe and file of its smallest whole candidate.
    struct Tried
    {
        TargetTry tried;
        int recipe = -1;
        QString file;
        QStringList restored;
    };

    const QString m_preset;
    const ImageSettings m_own;
    const qint64 m_target;
    const QString m_folder;
    const std::function<QString(int)> m_candidate;
    ImageSettings m_images;
    std::vector<Tried> m_tries;
};
