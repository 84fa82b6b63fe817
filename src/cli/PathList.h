// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The PATHs a --files-from list names: one a line, or with `nulSeparated`
// each ended by a NUL (a name may then hold line ends). Empty entries are
// left out; so is the carriage return a line may end with.
QList<PathArgument> PathsFromList(const QByteArray& list, bool nulSeparated);

// The bytes of the list file, or of standard input for "-"; `error` tells
// why it could not be read.
QByteArray ReadPathList(const QString& file, QString& error);
