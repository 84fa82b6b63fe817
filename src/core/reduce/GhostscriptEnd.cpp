// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/GhostscriptEnd.h"

#include "reduce/DocumentReasons.h"
#include "reduce/GhostscriptRun.h"

GhostscriptEnd WhenGhostscriptEnds(bool written, bool crashed, bool timedOut,
                                   const QString& cutReason, bool furtherRun, int blackPage,
                                   const GhostscriptLog& log)
{
    using Next = GhostscriptEnd::Next;
    if ((timedOut || !written) && furtherRun)
        return {Next::KeepEarlierRuns, {}};
    if (timedOut)
        return {Next::Fail, cutReason};
    // It crashed or ended with an error: as with an output that is not
    // whole, the input or its lossless rewrite is kept, and says why. Where
    // the input paints with a colour Ghostscript takes for black, its output
    // draws that black for every reader.
    if (!written)
        return {Next::CheckCandidates, log.failure(crashed)};
    if (blackPage >= 0)
        return {Next::CheckCandidates, BlackInGhostscriptReason(blackPage)};
    return {Next::CheckCandidates, log.problem()};
}
