// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/JobCandidates.h"

#include "reduce/DocumentReasons.h"
#include "reduce/TargetSearch.h"

#include <QCoreApplication>

#include <algorithm>

// A linear search by name. It returns recipes.size() when no recipe has that name, which is the
// case restoreFor relies on to end its walk.
int RecipeIndex(const QString& name)
{
    const QList<Recipe>& recipes = JobRecipes();
    return int(std::find_if(recipes.begin(), recipes.end(),
                            [&name](const Recipe& recipe) { return recipe.name == name; })
               - recipes.begin());
}

int RecipeIndex(Recipe::Step step)
{
    const QList<Recipe>& recipes = JobRecipes();
    return int(std::find_if(recipes.begin(), recipes.end(),
                            [step](const Recipe& recipe) { return recipe.step == step; })
               - recipes.begin());
}

// Where the check read no text, the input's text is an empty list.
InputFacts InputFactsFrom(const HelperProtocol::Answer& check)
{
    InputFacts input;
    input.pageCount = check.pages;
    input.inventory = InventoryFromJson(check.inventory);
    input.encryption = check.encryption;
    input.text = check.text.value_or(QStringList());
    input.blackPage = check.blackPage;
    return input;
}

// The checks run in a fixed order and the first failing one names the reason. A candidate with 9
// of 10 pages is reported for its pages, even if it also lacks features.
QString UnusableReason(const Recipe& recipe, const InputFacts& input,
                       const HelperProtocol::Answer& check)
{
    const QString whose
        = recipe.lossless ? QCoreApplication::translate("JobCandidates", "the lossless rewrite")
                          : QCoreApplication::translate("JobCandidates", "Ghostscript's output");
    if (!check.ok())
        return whose + QCoreApplication::translate("JobCandidates", " is not a whole PDF");
    if (check.pages != input.pageCount)
        return whose
               + QCoreApplication::translate("JobCandidates", " has %1 of %2 pages")
                     .arg(check.pages)
                     .arg(input.pageCount);
    QStringList missing = MissingFeatures(input.inventory, InventoryFromJson(check.inventory));
    // Encryption is added to the lacked features, so one reason names all of them together.
    if (check.encryption != input.encryption)
        missing.append(QCoreApplication::translate("JobCandidates", "encryption and permissions"));
    if (!missing.isEmpty())
        return recipe.lossless ? QCoreApplication::translate(
                                     "JobCandidates", "the lossless rewrite would have lost the ")
                                     + missing.join(QStringLiteral(", "))
                               : LostFeaturesReason(missing);
    // Text is compared only where this check read it. A check asked without text passes here.
    if (check.text && *check.text != input.text)
        return TextChangedReason();
    if (check.blackPage >= 0)
        return BlackInGhostscriptReason(check.blackPage);
    return QString();
}

// Three vectors are kept side by side, each with one slot per recipe and indexed by the recipe's
// position in JobRecipes(). Each report starts with its recipe's name.
JobCandidates::JobCandidates(qint64 inputSize, bool lossless)
    : m_inputSize(inputSize)
    , m_lossless(lossless)
    , m_states(size_t(JobRecipes().size()), State::Waiting)
    , m_reports(size_t(JobRecipes().size()))
    , m_restored(size_t(JobRecipes().size()))
{
    for (int i = 0; i < JobRecipes().size(); ++i)
        m_reports[size_t(i)].recipe = JobRecipes().at(i).name;
}

bool JobCandidates::judged(int recipe) const
{
    // Absent counts as judged, so a recipe made from one that is absent can be decided: next()
    // then marks it Absent too.
    return state(recipe) == State::Judged || state(recipe) == State::Absent;
}

void JobCandidates::inputCopied(qint64 size)
{
    // The input is judged as soon as it is copied, with no reason against it.
    madeOutside(RecipeIndex(Recipe::Step::Input), size, QString());
}

void JobCandidates::onlyTheInput()
{
    for (int i = 0; i < JobRecipes().size(); ++i) {
        if (JobRecipes().at(i).step != Recipe::Step::Input)
            m_states[size_t(i)] = State::Absent;
    }
}

void JobCandidates::madeOutside(int recipe, qint64 size, const QString& unusable)
{
    m_states[size_t(recipe)] = State::Judged;
    m_reports[size_t(recipe)].size = size;
    m_reports[size_t(recipe)].unusable = unusable;
}

void JobCandidates::made(int recipe, const HelperProtocol::Answer& answer, bool there)
{
    // Either a failed answer or a missing file makes the recipe Absent. Only restore steps keep
    // what the helper says it gave back.
    const bool made = answer.ok() && there;
    m_states[size_t(recipe)] = made ? State::Made : State::Absent;
    if (made && JobRecipes().at(recipe).step == Recipe::Step::Restore)
        m_restored[size_t(recipe)] = answer.restored;
}

void JobCandidates::checked(int recipe, const HelperProtocol::Answer& answer, qint64 size,
                            const InputFacts& input)
{
    m_states[size_t(recipe)] = State::Judged;
    m_reports[size_t(recipe)].size = size;
    m_reports[size_t(recipe)].unusable = UnusableReason(JobRecipes().at(recipe), input, answer);
}

// Marks the whole job as cut short, which EndOfChoice's caller can report.
void JobCandidates::gaveUp(int recipe)
{
    m_states[size_t(recipe)] = State::Absent;
    m_cutShort = true;
}

QList<JobCandidates::Next> JobCandidates::next()
{
    const QList<Recipe>& recipes = JobRecipes();
    QList<Next> asked;
    for (int i = 0; i < recipes.size(); ++i) {
        if (state(i) != State::Made)
            continue;
        // Once asking has stopped, a made file is never checked. It counts as absent instead.
        if (m_stopped) {
            m_states[size_t(i)] = State::Absent;
            continue;
        }
        m_states[size_t(i)] = State::Checking;
        // The text layer, and what Ghostscript itself would show black, are
        // read where Ghostscript's output is given back; a lossless rewrite
        // of it keeps what it has.
        asked.append({i, false, recipes[i].step == Recipe::Step::Restore});
    }
    // A recipe given up on may decide a later one (Ghostscript's unusable
    // output decides its restoring, that the restoring's rewrite, and the
    // last the input's rewrite): the passes go on until one decides nothing.
    for (bool decided = true; decided;) {
        decided = false;
        QList<CandidateReport> judgedReports;
        bool othersJudged = true;
        for (int i = 0; i < recipes.size(); ++i) {
            // This flag stays true only if every recipe that is not lossless is judged. A lossless
            // rewrite waits for that, because the size it must beat is known only then.
            othersJudged = othersJudged && (recipes[i].lossless || judged(i));
            if (judged(i) && !recipes[i].lossless && !recipes[i].intermediate)
                judgedReports.append(m_reports[size_t(i)]);
        }
        // Both values are worked out from the judged final candidates of Ghostscript. Candidates
        // that are lossless or intermediate are left out.
        const bool rewriteCanWin = InputRewriteCanWin(judgedReports, m_inputSize);
        const qint64 beat = SizeToBeat(judgedReports, m_inputSize);
        for (int i = 0; i < recipes.size(); ++i) {
            const Recipe& recipe = recipes[i];
            // The input and Ghostscript's output are made outside the helper, so they are never
            // asked for here. Only Waiting recipes are decided.
            if (recipe.step == Recipe::Step::Input || recipe.step == Recipe::Step::Ghostscript
                || state(i) != State::Waiting)
                continue;
            const int source = RecipeIndex(recipe.from);
            if (!judged(source) || (recipe.lossless && !othersJudged))
                continue;
            decided = true;
            // A recipe is made only when its source was judged whole: an Absent or unusable source
            // rules it out. A lossless recipe also needs the rewrite to be able to win, and
            // Rewrite steps need lossless rewrites to be on.
            const bool worthMaking = state(source) == State::Judged
                                     && m_reports[size_t(source)].unusable.isEmpty()
                                     && (!recipe.lossless || rewriteCanWin)
                                     && (m_lossless || recipe.step != Recipe::Step::Rewrite);
            // Ruling a recipe out still counts as a decision, so another pass follows. Every
            // deciding pass takes at least one recipe out of Waiting, so the passes end.
            if (!worthMaking || m_stopped) {
                m_states[size_t(i)] = State::Absent;
                continue;
            }
            m_states[size_t(i)] = State::Making;
            // The input's rewrite is not made where a first pass shows it
            // cannot win.
            asked.append({i, true, false,
                          recipe.lossless && recipe.step == Recipe::Step::Rewrite ? beat : -1});
        }
    }
    return asked;
}

bool JobCandidates::settled() const
{
    // Waiting does not count as open. A recipe that is never asked for, such as a Ghostscript
    // output that is not yet made, leaves the job settled.
    return std::none_of(m_states.begin(), m_states.end(), [](State state) {
        return state == State::Making || state == State::Made || state == State::Checking;
    });
}

QList<CandidateReport> JobCandidates::reports() const
{
    QList<CandidateReport> reports;
    for (int i = 0; i < JobRecipes().size(); ++i) {
        CandidateReport report = m_reports[size_t(i)];
        // A report keeps its size only when it is judged, not intermediate, and not negative. Any
        // other report keeps its size only if it is unusable, so its reason can be shown. For
        // example, a usable intermediate restore of 5000 bytes reports -1, while an unusable one
        // keeps 5000 bytes.
        if (state(i) != State::Judged || report.size < 0 || JobRecipes().at(i).intermediate)
            report.size = report.unusable.isEmpty() ? -1 : report.size;
        reports.append(report);
    }
    return reports;
}

QList<CandidateReport> JobCandidates::ghostscriptReports() const
{
    QList<CandidateReport> reports = this->reports();
    for (int i = 0; i < reports.size(); ++i) {
        if (JobRecipes().at(i).lossless)
            reports[i].size = -1;
    }
    return reports;
}

void JobCandidates::anotherGhostscriptRun()
{
    // The lossless recipes keep their states and reports across runs. Every other recipe waits
    // again with a blank report and no restored list.
    for (int i = 0; i < JobRecipes().size(); ++i) {
        if (JobRecipes().at(i).lossless)
            continue;
        m_states[size_t(i)] = State::Waiting;
        m_reports[size_t(i)] = CandidateReport{JobRecipes().at(i).name, -1, QString()};
        m_restored[size_t(i)].clear();
    }
}

void JobCandidates::noGhostscriptRun()
{
    // Leaving Ghostscript Waiting would hold its restore and rewrites undecided. Marking them
    // Absent lets next() rule out what is made from them.
    for (int i = 0; i < JobRecipes().size(); ++i) {
        if (!JobRecipes().at(i).lossless && state(i) == State::Waiting)
            m_states[size_t(i)] = State::Absent;
    }
}

void JobCandidates::putBack(int recipe, qint64 size, const QStringList& restored)
{
    // Every candidate of this run is dropped. Only the one put back stands, judged and usable, and
    // its restore in the chain gets back the restored list.
    for (int i = 0; i < JobRecipes().size(); ++i) {
        if (!JobRecipes().at(i).lossless)
            m_states[size_t(i)] = State::Absent;
    }
    m_states[size_t(recipe)] = State::Judged;
    m_reports[size_t(recipe)].size = size;
    m_reports[size_t(recipe)].unusable.clear();
    if (const int restore = restoreFor(recipe); restore >= 0)
        m_restored[size_t(restore)] = restored;
}

int JobCandidates::restoreFor(int recipe)
{
    // Follows each recipe's `from` back toward the input. The walk stops at the first restore, at
    // a recipe with no source, or at an unknown name, which RecipeIndex turns into an index out of
    // range. For example, a rewrite made from a restore yields that restore.
    for (int from = recipe; from >= 0 && from < JobRecipes().size();
         from = RecipeIndex(JobRecipes().at(from).from)) {
        if (JobRecipes().at(from).step == Recipe::Step::Restore)
            return from;
        if (JobRecipes().at(from).from.isEmpty())
            break;
    }
    return -1;
}

QStringList JobCandidates::restoredIn(int recipe) const
{
    const int restore = restoreFor(recipe);
    return restore >= 0 ? m_restored[size_t(restore)] : QStringList();
}

JobEnd EndOfChoice(const CandidateChoice& choice, bool kept, qint64 keptSize,
                   const QString& keptAsIs, bool cutShort, const QString& cutReason, qint64 target)
{
    // When nothing became the holding copy, the job fails, whatever the choice found.
    if (!kept)
        return {JobOutcome::Failed,
                QCoreApplication::translate("JobCandidates", "no usable result")};
    // Larger than the target size: what the person asked about, unless the
    // search was cut short.
    const QString missed = target > 0 && keptAsIs.isEmpty() && !cutShort && keptSize > target
                               ? TargetMissedReason(target, keptSize)
                               : QString();
    // Any choice other than the first candidate ends as Reduced. A missed target replaces the
    // choice's reason.
    if (choice.best != 0)
        return {JobOutcome::Reduced, missed.isEmpty() ? choice.reason : missed};
    // "Nothing smaller was possible" would not be the truth when the bound
    // cut the steps short.
    QString reason = keptAsIs.isEmpty() ? choice.reason : keptAsIs;
    // The cut reason is used only when neither the choice nor the keep-as-is decision gave a
    // reason.
    if (reason.isEmpty())
        reason = cutShort
                     ? cutReason
                     : QCoreApplication::translate("JobCandidates", "nothing smaller was possible");
    return {JobOutcome::Kept, missed.isEmpty() ? reason : missed};
}
