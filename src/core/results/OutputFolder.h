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
