// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Where the program's own files lie, and which Ghostscript a run uses.

// The program folder: the folder that holds x/o.cjs, the pointer images,
// Samples/, tollhaven-squeeze and, where one is staged, ps/. An installed
// program keeps them in its own folder under the prefix (lib/tollhaven beside
// bin/); the build tree, or a folder copied whole, keeps them beside the
// executable.
QString ProgramFolder(const QString& executableFolder);

// True when the program folder has a ps/ folder: a staged Ghostscript runtime,
// copied into each run as it is.
bool HasStagedGhostscript(const QString& programFolder);

// The full path of the system's gs on PATH; empty when there is none.
QString SystemGhostscript();

// True when a run can find Ghostscript: staged beside the program or on PATH.
bool GhostscriptFound(const QString& programFolder);

// Tells the user that Ghostscript is missing and how to install it.
QString NoGhostscriptMessage();

// Copies the system's gs into `target` as "gs", so that a run starts it as
// ./gs from its own folder exactly as it starts a staged copy. Returns a
// description of the failure, if any.
QStringList StageSystemGhostscript(const QString& target);
