// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/JobProcesses.h"

#include "reduce/BatchScript.h"
#include "reduce/GhostscriptRun.h"
#include "reduce/PdfHelper.h"
#include "reduce/WorkArea.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reserves far more address space than any limit: the
// helper built with it goes without one.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// Room above the input's size for what a reader of it may write.
constexpr qint64 kFileSizeMargin = qint64(64) << 20;
// The kernel's processor-time limit of a confined process lies this far above
// the engine's own bound, which therefore ends it first and says why.
constexpr std::chrono::milliseconds kCpuLimitMargin{std::chrono::seconds(10)};

// (Not named `slots`: Qt's keyword would make the parameter vanish.)
qint64 memoryShare(qint64 limit, int jobsAtOnce)
{
    if (limit > 0)
        return limit;
    const qint64 physical = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    // A Ghostscript and a helper for each job at once, and room for
    // everything else.
    constexpr qint64 kGiB = qint64(1) << 30;
    return std::clamp<qint64>(physical / (2 * jobsAtOnce + 1), kGiB, 8 * kGiB);
}

} // namespace

JobProcesses::JobProcesses(RunFolder& folder, QStringList staged, Limits limits)
    : m_folder(folder)
    , m_staged(std::move(staged))
    , m_limits(std::move(limits))
{
}

QString JobProcesses::helperProgram() const
{
    return m_limits.programFolder + QStringLiteral("/tollhaven-squeeze");
}

ConfinementRules JobProcesses::rules(QStringList readable, const QString& writable,
                                     qint64 inputSize, std::chrono::milliseconds cpu,
                                     bool limitMemory) const
{
    ConfinementRules rules;
    rules.readable = SystemReadableFolders() + readable;
    // The program's own files, as they are and where their links lead.
    rules.readable.append(m_limits.programFolder);
    rules.readable.append(QFileInfo(m_limits.programFolder).canonicalFilePath());
    rules.readable.append(QFileInfo(helperProgram()).canonicalFilePath());
    rules.writable = writable;
    if (limitMemory)
        rules.addressSpace = memoryShare(m_limits.memoryLimit, m_limits.jobsAtOnce);
    rules.fileSize = inputSize * 2 + kFileSizeMargin;
    cpu += kCpuLimitMargin;
    rules.cpuSeconds = int(std::max<qint64>(1, (cpu.count() + 999) / 1000));
    return rules;
}

ConfinementRules JobProcesses::ghostscriptRules(int index, qint64 inputSize) const
{
    QStringList readable{m_folder.jobInput(index)};
    for (const QString& name : m_staged)
        readable.append(m_folder.path() + QLatin1Char('/') + name);
    return rules(readable, m_folder.ghostscript(index), inputSize, m_limits.ghostscriptTime, true);
}

ConfinementRules JobProcesses::helperRules(int index, qint64 inputSize) const
{
    return rules({m_folder.jobInput(index)}, m_folder.jobWork(index), inputSize,
                 m_limits.helperTime, !kSanitized);
}

std::shared_ptr<const Confinement> JobProcesses::stageGhostscript(int index, qint64 inputSize,
                                                                  const QString& preset) const
{
    // A fresh folder for each job's Ghostscript, made now and removed when it
    // ends: nothing one document leaves there can touch another's files.
    m_folder.stageGhostscript(index, m_staged, BatchScriptText(preset));
    return std::make_shared<const Confinement>(ghostscriptRules(index, inputSize));
}

void JobProcesses::startGhostscript(GhostscriptRun& run, int index,
                                    std::shared_ptr<const Confinement> confinement,
                                    const QString& preset, const ImageSettings& images) const
{
    run.start(GhostscriptArguments(preset, images), m_folder.ghostscript(index),
              std::move(confinement), m_folder.groups());
}

bool JobProcesses::takeGhostscriptOutput(int index) const
{
    const QString output = m_folder.ghostscript(index) + QStringLiteral("/reduced.pdf");
    return QFileInfo(output).isFile()
           && std::rename(
                  QFile::encodeName(output).constData(),
                  QFile::encodeName(candidate(index, RecipeIndex(Recipe::Step::Ghostscript)))
                      .constData())
                  == 0;
}

PdfHelper* JobProcesses::helper(int index, qint64 inputSize, QObject* parent) const
{
    auto confinement = std::make_shared<const Confinement>(helperRules(index, inputSize));
    return new PdfHelper(helperProgram(), m_folder.jobWork(index), std::move(confinement),
                         m_folder.groups(), parent);
}

QString JobProcesses::candidate(int index, int recipe) const
{
    const Recipe& made = JobRecipes().at(recipe);
    return made.step == Recipe::Step::Input
               ? m_folder.jobInput(index)
               : m_folder.jobWork(index) + QLatin1Char('/') + made.file;
}

QString JobProcesses::helperName(int recipe)
{
    const Recipe& made = JobRecipes().at(recipe);
    return made.step == Recipe::Step::Input ? QStringLiteral("../input.pdf") : made.file;
}

std::optional<HelperProtocol::What> JobProcesses::request(const JobCandidates::Next& next)
{
    const Recipe& recipe = JobRecipes().at(next.recipe);
    const QString out = helperName(next.recipe);
    if (!next.make)
        return HelperProtocol::Check{out, next.text};
    switch (recipe.step) {
    case Recipe::Step::Rewrite:
        return HelperProtocol::Rewrite{helperName(RecipeIndex(recipe.from)), out, next.beat};
    case Recipe::Step::Restore:
        return HelperProtocol::Restore{helperName(RecipeIndex(Recipe::Step::Input)),
                                       helperName(RecipeIndex(recipe.from)), out};
    case Recipe::Step::Input:
    case Recipe::Step::Ghostscript:
        break; // made by the engine itself, never asked for
    }
    return std::nullopt;
}
