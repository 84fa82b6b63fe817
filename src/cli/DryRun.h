// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliPlan.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What --dry-run lists for each file: what would be done to it and why.

// "reduce  in.pdf -> out/in-reduced.pdf", "skip    in.pdf: out/in.pdf
// exists; use --overwrite to replace it", "fail    x.pdf: not found",
// "done    in.pdf: out/in-reduced.pdf exists already"; for the planned file
// at `index`.
QString DryRunLine(const QList<PlannedFile>& planned, int index);

// Whether the run would fail or skip the file (and so end with status 1).
bool DryRunFindsAProblem(const PlannedFile& file);

// The same as a JSON object on a line of its own: input, output (or null),
// action ("reduce", "skip", "fail", "done") and reason (or null).
QByteArray DryRunJsonLine(const PlannedFile& file);
