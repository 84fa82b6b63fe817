// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Confinement.h"
#include "reduce/HelperProtocol.h"
#include "reduce/JobCandidates.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class GhostscriptRun;
class PdfHelper;
class QObject;
class RunFolder;
struct ImageSettings;

// How the jobs of one run set up their two confined processes: Ghostscript in
// a fresh folder of the job's own, reading the job's private copy and the
// run's staged runtime, and the helper (tollhaven-squeeze) in the job's work
// folder, where it makes the candidates. Each writes in its own folder alone,
// files no larger than twice the input and a margin, and may take no more
// than its share of memory, and processor time a little above the engine's
// own bound on it, so that the engine's bound ends it first and says why.
class JobProcesses final
{
public:
    struct Limits
    {
        QString programFolder; // where ps/ and tollhaven-squeeze lie
        int jobsAtOnce = 1;    // jobs at once in the run
        // The most memory one process may take; 0 gives each a share of the
        // machine's memory.
        qint64 memoryLimit = 0;
        // The engine's bounds on one Ghostscript run and on all of one
        // helper's work.
        std::chrono::milliseconds ghostscriptTime{0};
        std::chrono::milliseconds helperTime{0};
    };

    // `staged`: the names of Ghostscript's runtime files in the run folder.
    JobProcesses(RunFolder& folder, QStringList staged, Limits limits);

    // What job `index`'s Ghostscript may reach, for an input of `inputSize`
    // bytes, and what its helper may.
    ConfinementRules ghostscriptRules(int index, qint64 inputSize) const;
    ConfinementRules helperRules(int index, qint64 inputSize) const;

    // Makes job `index`'s Ghostscript folder afresh, and the confinement
    // startGhostscript then gives it. Throws ProgramError.
    std::shared_ptr<const Confinement> stageGhostscript(int index, qint64 inputSize,
                                                        const QString& preset) const;
    // Starts the staged Ghostscript on job `index`'s copy with the preset's
    // words and the image settings.
    void startGhostscript(GhostscriptRun& run, int index,
                          std::shared_ptr<const Confinement> confinement, const QString& preset,
                          const ImageSettings& images) const;
    // Moves what job `index`'s Ghostscript wrote to its candidate's place;
    // false when it wrote nothing.
    bool takeGhostscriptOutput(int index) const;
    // Job `index`'s helper; it starts with its first request. Throws
    // ProgramError.
    PdfHelper* helper(int index, qint64 inputSize, QObject* parent) const;

    // Where the candidate of `recipe` lies.
    QString candidate(int index, int recipe) const;
    // The helper's request for what the candidates ask next; none for what
    // the engine makes itself (the input, Ghostscript's output).
    static std::optional<HelperProtocol::What> request(const JobCandidates::Next& next);
    // The candidate of `recipe` as the helper, in the job's work folder,
    // names it.
    static QString helperName(int recipe);

private:
    ConfinementRules rules(QStringList readable, const QString& writable, qint64 inputSize,
                           std::chrono::milliseconds cpu, bool limitMemory) const;
    QString helperProgram() const;

    RunFolder& m_folder;
    const QStringList m_staged;
    const Limits m_limits;
};
