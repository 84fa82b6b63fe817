// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/HelperProtocol.h"

#include <QString>

// Why the helper's reading of a document keeps an input or a candidate: the
// engine words what the helper found.

// Why a signed input is kept as it is.
QString SignedReason();

// Why a candidate whose words differ from its input's is not kept.
QString TextChangedReason();

// Why Ghostscript's output is not kept when the input, or that output,
// paints page `page` (from 0) so: Ghostscript writes the black it sees, or
// keeps what it will see as black.
QString BlackInGhostscriptReason(int page);

// Why a job fails whose input cannot be checked because the helper program
// cannot be started, for the reason `helperBroken`.
QString NotCheckedReason(const QString& helperBroken);

// Why a job fails whose input's check `check` failed: the helper's own word
// where it gave one (a password, a file it cannot read); else the document
// made the reader fail, or, when `helperBroken` says why, the helper never
// started.
QString InputCheckFailure(const HelperProtocol::Answer& check, const QString& helperBroken);
