// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/Candidates.h"
#include "reduce/HelperProtocol.h"
#include "reduce/Inventory.h"
#include "reduce/Job.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// What the check of a job's input found, that every candidate must match.
struct InputFacts
{
    int pageCount = 0;
    PdfInventory inventory; // what the input carries besides its pages' look
    QString encryption;     // how it is encrypted; every candidate must be so too
    QStringList text;       // a digest of each page's words
    int blackPage = -1;     // the first page Ghostscript would turn black
};

// What the helper's check of the input found.
InputFacts InputFactsFrom(const HelperProtocol::Answer& check);

// Why the candidate of `recipe` cannot be kept, from the helper's `check` of
// it; empty when it is whole: a PDF with the input's pages, everything the
// input carries, its encryption and, where the check read it, its text.
QString UnusableReason(const Recipe& recipe, const InputFacts& input,
                       const HelperProtocol::Answer& check);

// The candidates of one job, one state a recipe (JobRecipes()): which
// requests are next, what each answer means, and the reports the final
// choice reads. Knows no process and no file: the engine makes what is asked
// for and tells what came of it.
class JobCandidates final
{
public:
    enum class State {
        Waiting,  // nothing asked yet
        Making,   // its making was asked for
        Made,     // the file is there, not yet checked
        Checking, // its check was asked for
        Judged,   // checked: its report is complete
        Absent,   // never made, or given up: nothing to keep
    };

    // What to ask the helper for next.
    struct Next
    {
        int recipe = 0;
        bool make = false; // make it; else check it
        bool text = false; // the check reads the text layer too
        // The size the input's lossless rewrite must come under to be kept;
        // -1 when any will do.
        qint64 beat = -1;
    };

    // `lossless`: whether the lossless rewrites are made at all.
    JobCandidates(qint64 inputSize, bool lossless);

    State state(int recipe) const { return m_states[size_t(recipe)]; }

    // The input itself, the first candidate, is there with `size` bytes.
    void inputCopied(qint64 size);
    // The input is kept as it is: nothing else is made.
    void onlyTheInput();
    // Made outside the helper (Ghostscript's output), with `size` bytes;
    // `unusable` when it cannot be kept whatever is made of it.
    void madeOutside(int recipe, qint64 size, const QString& unusable);

    // The helper's answer to the making of `recipe`; `there`: the file it
    // names exists.
    void made(int recipe, const HelperProtocol::Answer& answer, bool there);
    // The helper's answer to the check of `recipe`, whose file has `size`.
    void checked(int recipe, const HelperProtocol::Answer& answer, qint64 size,
                 const InputFacts& input);
    // The helper was ended at the bound before it answered for `recipe`.
    void gaveUp(int recipe);
    // Nothing more is asked: what is not there yet never will be.
    void stopAsking() { m_stopped = true; }

    // The requests to send now; each recipe named moves on to Making or
    // Checking. A rewrite is asked for once what it is made from is whole;
    // the input's lossless rewrite only once Ghostscript's candidates are
    // judged, and only when it can still win.
    QList<Next> next();
    // Nothing asked is still open.
    bool settled() const;
    // Some candidate was given up at the bound.
    bool cutShort() const { return m_cutShort; }

    // One report a recipe, in recipe order, for ChooseCandidate: a candidate
    // that is not there, or only a step, has no size unless it could not be
    // used.
    QList<CandidateReport> reports() const;
    // The same, with the lossless candidates left out: what this Ghostscript
    // run gave.
    QList<CandidateReport> ghostscriptReports() const;

    // For a further Ghostscript run (the search for a target size):
    // Ghostscript's candidates, and what is made of them, are to be made
    // afresh; the lossless ones stay.
    void anotherGhostscriptRun();
    // A further run gave nothing: nothing is made of it.
    void noGhostscriptRun();
    // The candidate of `recipe` from an earlier run, whole, `size` bytes, with
    // what its restore gave back, takes the place of this run's candidates.
    void putBack(int recipe, qint64 size, const QStringList& restored);
    // What the candidate of `recipe` was given back: what the restore it is
    // made from gave back, if any.
    QStringList restoredIn(int recipe) const;

private:
    bool judged(int recipe) const;
    // The restore in the chain `recipe` is made through; -1 when none.
    static int restoreFor(int recipe);

    const qint64 m_inputSize;
    const bool m_lossless;
    bool m_stopped = false;
    bool m_cutShort = false;
    std::vector<State> m_states;
    std::vector<CandidateReport> m_reports;
    std::vector<QStringList> m_restored; // what each restore gave back
};

// The position of the recipe named `name`, or made by `step`, in JobRecipes();
// its size when none is.
int RecipeIndex(const QString& name);
int RecipeIndex(Recipe::Step step);

// How a job ends once its choice is made: `kept` says whether the chosen
// candidate became the holding copy, of `keptSize` bytes. `keptAsIs` is why
// the input was kept without trying Ghostscript, if it was; `cutShort` whether
// a bound cut its candidates short, and `cutReason` why; `target` the size the
// result should fit under, 0 for none. Where the input is kept, the reason
// says why nothing smaller was kept; a result larger than the target says so,
// unless the search was cut short.
struct JobEnd
{
    JobOutcome outcome = JobOutcome::Failed;
    QString reason;
};
JobEnd EndOfChoice(const CandidateChoice& choice, bool kept, qint64 keptSize,
                   const QString& keptAsIs, bool cutShort, const QString& cutReason, qint64 target);
