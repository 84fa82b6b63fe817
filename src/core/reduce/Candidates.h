// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How one candidate for a job's result is made. A job's candidates are these
// recipes in order; each is made from the input or from an earlier recipe's
// candidate, in the job's folder. One final step judges them all alike.
struct Recipe
{
    enum class Step {
        Input,       // the private copy of the input itself
        Ghostscript, // Ghostscript's pdfwrite
        Restore,     // `from` given back what it dropped of the input
        Rewrite,     // the helper's lossless rewrite of `from`
    };
    QString name;
    Step step = Step::Input;
    QString from; // the recipe this one is made from; empty for the input
    QString file; // the candidate's name in the job's folder
    // Made without touching how pages look or what the document carries, so
    // it keeps everything of the input by construction.
    bool lossless = false;
    // Only a step towards later recipes, never kept itself.
    bool intermediate = false;
};

// The recipes of every job, in order of preference on equal sizes: the input
// itself first.
const QList<Recipe>& JobRecipes();

// What the final step learned of one candidate.
struct CandidateReport
{
    QString recipe;
    qint64 size = -1; // -1 when it was never made
    // Empty when the candidate is whole: it opens, has the input's pages and
    // keeps everything the input carries. Otherwise why it is not, as the
    // job's result says it when a larger candidate is kept instead:
    // "Ghostscript's output has 2 of 3 pages".
    QString unusable;
};

struct CandidateChoice
{
    int best = -1; // position in the reports; -1 when none is whole
    // For the person, when a candidate that was made could not be kept: why
    // not (the first such reason).
    QString reason;
};

// The smallest whole candidate, never larger than `inputSize`; on equal sizes
// the earlier one wins. `reports` are in recipe order, the input itself
// first; when the smallest saves less than `minimumSaving` percent of the
// input's size, the input is chosen instead and the reason says why.
CandidateChoice ChooseCandidate(const QList<CandidateReport>& reports, qint64 inputSize,
                                double minimumSaving = 0);

// Whether the input's lossless rewrite can still be the smallest whole
// candidate, asked once every candidate Ghostscript's output leads to is
// judged (`judged`, with the input's own size `inputSize`). A lossless
// rewrite seldom takes half of a file away: once a whole candidate is at most
// half the input, making the rewrite cannot win. Only sizes decide, never how
// busy the machine is, so a job makes the same candidates and keeps the same
// one whatever else runs.
bool InputRewriteCanWin(const QList<CandidateReport>& judged, qint64 inputSize);

// The size the input's lossless rewrite must come under to be kept, once a
// candidate among `judged` is whole: the smallest whole one's, or the
// input's own when smaller. -1 when none is whole: the rewrite is then the
// one way to a smaller file, and is made without a first pass.
qint64 SizeToBeat(const QList<CandidateReport>& judged, qint64 inputSize);

// Whether a lossless rewrite can still come under `target` bytes, judged by
// its first pass before the costly tight one: with its streams deflated at a
// quick level the rewrite came to `firstPass` bytes, `streamBytes` of them
// the streams the tight pass deflates anew. The tight pass takes a bounded
// share off those and nothing off the rest, so a rewrite whose first pass is
// too far above the target is not made at all. Only sizes decide.
bool RewriteCanWin(qint64 firstPass, qint64 streamBytes, qint64 target);

// Why a candidate that lacks `missing` of the input's features is not kept,
// as the job's result says it: "kept the bookmarks and links: Ghostscript's
// output would have lost them".
QString LostFeaturesReason(const QStringList& missing);
