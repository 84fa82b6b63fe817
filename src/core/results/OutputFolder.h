// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The output folder as the user types it.

// A leading "~" stands for the home folder ("~" and "~/..."); any other text
// comes back as it is.
QString ExpandHome(const QString& text);

// Why results cannot be saved into the folder, in a message that names the
// path and says what to do; empty when the folder exists or could be made.
// The folder is taken as ExpandHome gives it.
QString OutputFolderProblem(const QString& folder);

// Whether files of `bytes` bytes in all can be saved into the folder, tried
// before anything is written: 0, or the errno that says why not (EROFS,
// EACCES, ENOSPC, ...). The try leaves nothing in the folder.
int FolderWriteError(const QString& folder, qint64 bytes);

// The one plain message for a folder that cannot be written: it names the
// folder and why, and says that nothing was saved.
QString FolderWriteProblem(const QString& folder, int error, qint64 bytes);
