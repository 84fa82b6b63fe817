// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Ghostscript names each kind of problem it met in a file once, on a line of
// its own that begins with a tab ("\tencountered more q than Q"), or on an
// error line ("   **** Error: recoverable image error"), and ends with "This
// file had errors that were repaired or ignored." when it met any. Whether
// its output may still be kept depends on what each one means.

// The problem a line of Ghostscript's messages names; empty for any other.
QByteArray GhostscriptProblemIn(const QByteArray& line);

// Why Ghostscript's output cannot be kept after it named `problems` (the
// lines, trimmed) and, with `hadErrors`, said the file had errors; empty when
// none of them changes what a page shows. Problems with the file's structure
// (its cross-reference table, trailer, name trees) and with what every
// reader reads alike (unbalanced q and Q, operands left over, an unknown
// operator, text operators out of place) change no content: what the
// structure carries is restored and checked anyway, and the text layer is
// compared. Damaged content, images, colours, shadings, patterns and
// transparency groups may draw otherwise, and so does any problem not known
// here.
QString GhostscriptProblem(const QList<QByteArray>& problems, bool hadErrors);
