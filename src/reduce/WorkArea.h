// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Platform;
class QWidget;

// The program's temporary folder: a private folder of the user's inside the
// system's temporary folder (TEMP when set and not empty). It holds the batch
// script, the holding copies and the work area "ps" with the staged
// Ghostscript runtime.
QString ProgramTempFolder();
QString WorkAreaFolder();

// Makes the folder (mode 0700) when it is missing and checks that it is a real
// folder, owned by the user and writable by nobody else. Throws ProgramError
// with a message for the user when it is not: nothing may run from a folder
// that someone else could have written.
void EnsurePrivateFolder(const QString& folder);

// Makes sure the temporary folder and the work area are private.
void PrepareWorkArea();

// Copies the files directly in the program folder's "ps" into the work area,
// replacing what is there; names starting with "~" are left out. Each failed
// copy is reported and the others go on.
void CopyPSFiles(Platform& platform, QWidget* owner, const QString& programFolder);
