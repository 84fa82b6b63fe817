// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/Candidates.h"

#include <QCoreApplication>

#include <algorithm>

const QList<Recipe>& JobRecipes()
{
    // Position matters: reports follow this order, and ChooseCandidate treats position 0 as the
    // input. The two input recipes are lossless; the plain Ghostscript one is only intermediate.
    static const QList<Recipe> recipes{
        {QStringLiteral("input"), Recipe::Step::Input, QString(), QStringLiteral("input.pdf"),
         true},
        {QStringLiteral("input rewritten"), Recipe::Step::Rewrite, QStringLiteral("input"),
         QStringLiteral("input.rewritten.pdf"), true},
        {QStringLiteral("Ghostscript"), Recipe::Step::Ghostscript, QStringLiteral("input"),
         QStringLiteral("gs.pdf"), false, true},
        {QStringLiteral("Ghostscript restored"), Recipe::Step::Restore,
         QStringLiteral("Ghostscript"), QStringLiteral("gs.restored.pdf"), false},
        {QStringLiteral("Ghostscript rewritten"), Recipe::Step::Rewrite,
         QStringLiteral("Ghostscript restored"), QStringLiteral("gs.rewritten.pdf"), false},
    };
    return recipes;
}

CandidateChoice ChooseCandidate(const QList<CandidateReport>& reports, qint64 inputSize,
                                double minimumSaving)
{
    CandidateChoice choice;
    for (int i = 0; i < reports.size(); ++i) {
        const CandidateReport& report = reports[i];
        // Skips candidates that were never made, are not whole, or are larger than the input; one
        // equal to the input's size still counts.
        if (report.size < 0 || !report.unusable.isEmpty() || report.size > inputSize)
            continue;
        // A strict < makes the earlier recipe win a tie: an input of 1000 bytes and a rewrite of
        // 1000 bytes keep the input.
        if (choice.best < 0 || report.size < reports[choice.best].size)
            choice.best = i;
    }
    if (choice.best < 0)
        return choice;
    // Applies only when the input itself, at position 0, is whole at its full size. With an input
    // of 1000, a best of 960 and 5 asked for: it saves 4.0 %, so the input wins with "it would
    // save only 4.0 %, less than the 5 % asked for".
    if (choice.best > 0 && inputSize > 0 && minimumSaving > 0 && reports[0].size == inputSize
        && reports[0].unusable.isEmpty()) {
        const double saved
            = 100.0 * double(inputSize - reports[choice.best].size) / double(inputSize);
        if (saved < minimumSaving) {
            choice.best = 0;
            choice.reason
                = QCoreApplication::translate(
                      "Candidates", "it would save only %1 %, less than the %2 % asked for")
                      .arg(QString::number(saved, 'f', 1), QString::number(minimumSaving));
            return choice;
        }
    }
    // Why the first candidate that was made but could not be kept was not:
    // that is what a person wants to know.
    for (const CandidateReport& report : reports) {
        // Looked up even when a candidate was chosen, since a larger one may be kept because a
        // smaller one lost something.
        if (report.size >= 0 && !report.unusable.isEmpty()) {
            choice.reason = report.unusable;
            break;
        }
    }
    return choice;
}

bool InputRewriteCanWin(const QList<CandidateReport>& judged, qint64 inputSize)
{
    return std::none_of(judged.begin(), judged.end(), [inputSize](const CandidateReport& report) {
        // Doubling avoids rounding on halving: with an input of 1000, a whole candidate of 500
        // rules the rewrite out, while one of 501 does not.
        return report.size >= 0 && report.unusable.isEmpty() && report.size * 2 <= inputSize;
    });
}

qint64 SizeToBeat(const QList<CandidateReport>& judged, qint64 inputSize)
{
    qint64 target = -1;
    for (const CandidateReport& report : judged) {
        if (report.size >= 0 && report.unusable.isEmpty())
            target = target < 0 ? report.size : std::min(target, report.size);
    }
    return target < 0 ? -1 : std::min(target, inputSize);
}

bool RewriteCanWin(qint64 firstPass, qint64 streamBytes, qint64 target)
{
    // libdeflate's tightest level took at most 14.31 % off one file's
    // streams as its quickest level left them, over the real manuals and
    // generated documents (the benchmark's "deflate" case); the helper's
    // tight pass, a level or two below it, takes less. With a margin.
    constexpr qint64 kTightGainPercent = 15;
    // Strict, with integer division: a first pass of 1000 with 800 bytes of streams can lose 120
    // and reach 880, which beats a target of 900 but not 880.
    return firstPass - streamBytes * kTightGainPercent / 100 < target;
}

QString LostFeaturesReason(const QStringList& missing)
{
    QString features = missing.value(0);
    // Commas join all but the last, which takes " and ": {bookmarks, links, forms} gives
    // "bookmarks, links and forms"; one feature stands alone.
    for (int i = 1; i < missing.size(); ++i)
        features += (i + 1 == missing.size() ? QStringLiteral(" and ") : QStringLiteral(", "))
                    + missing[i];
    return QCoreApplication::translate("Candidates",
                                       "kept the %1: Ghostscript's output would have lost them")
        .arg(features);
}
