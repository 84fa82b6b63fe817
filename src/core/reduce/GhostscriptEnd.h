// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class GhostscriptLog;

// What a job does once its Ghostscript has ended.
struct GhostscriptEnd
{
    enum class Next {
        // A further run of the search for a target size gave nothing: the job
        // keeps the best of the runs before it.
        KeepEarlierRuns,
        // Its bound passed: the job fails, and `reason` says why.
        Fail,
        // What Ghostscript wrote, if anything, is checked with the other
        // candidates; `reason` says why its output cannot be kept as it is,
        // when it cannot.
        CheckCandidates,
    };
    Next next = Next::CheckCandidates;
    QString reason;
};

// `written`: Ghostscript ended well and its output was taken; `timedOut`:
// its bound passed, `cutReason` says why; `furtherRun`: it was a further run
// of the search for a target size; `blackPage`: the first page of the input
// that paints with a colour Ghostscript takes for black, -1 when none does;
// `log`: what it said.
GhostscriptEnd WhenGhostscriptEnds(bool written, bool crashed, bool timedOut,
                                   const QString& cutReason, bool furtherRun, int blackPage,
                                   const GhostscriptLog& log);
