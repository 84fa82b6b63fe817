// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliPlan.h"

#include <QByteArray>
#include <QString>

// What --dry-run lists for each file: what would be done to it and why.

// "reduce  in.pdf -> out/in-reduced.pdf", "skip    in.pdf: out/in.pdf
// exists; use --overwrite to replace it", "fail    x.pdf: not found".
QString DryRunLine(const PlannedFile& file);

// The same as a JSON object on a line of its own: input, output (or null),
// action ("reduce", "skip", "fail") and reason (or null).
QByteArray DryRunJsonLine(const PlannedFile& file);
