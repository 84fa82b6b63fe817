// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
