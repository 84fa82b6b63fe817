// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The name a reduced file is saved under: the input's own file name, or with
// "-reduced" before its extension ("a.b.pdf" gives "a.b-reduced.pdf",
// "notes." gives "notes-reduced."). A name without a dot gets "-reduced" at
// its end.
QString MakeOutputName(const QString& inputFileName, bool insertReduced);

// Copies a holding copy to its destination, replacing a file there. The
// destination is never left half written: the copy is made beside it and
// renamed over it. Throws ProgramError when the holding copy is missing or
// the destination cannot be replaced (a read-only file is left as it was).
void SaveCopy(const QString& holdingCopy, const QString& destination);
