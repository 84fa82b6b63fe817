// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// The name of a job's holding copy: "ocarrick", eight digits 1 to 9, and the
// extension of the input's file name with its letter case ("a.PDF" gives
// ".PDF"). A file name without a dot gives a holding name without one; a dot
// in a folder name never counts. An extension of more than 15 characters
// gives ".pdf", so that the name always fits.
QString HoldingName(const QString& digits, const QString& inputPath);

// Draws holding names in the folder until one is free and claims it by
// creating it empty, so that no two jobs can ever get the same one. Throws
// ProgramError when no name can be claimed.
// `random` gives values in [0, 1).
QString ClaimHoldingCopy(const std::function<double()>& random, const QString& folder,
                         const QString& inputPath);

struct KeptCandidate
{
    bool ok = false; // the candidate is the holding copy now
    qint64 size = 0; // the holding copy's size
};

// Moves a job's chosen candidate `from` (none when empty) onto its claimed
// holding copy, then removes the job's folder with everything else it holds.
// Blocks: run it off the window's thread.
KeptCandidate KeepCandidate(const QString& from, const QString& holding, const QString& jobFolder);
