// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What the window program was asked to do by its command line.
struct CommandLine
{
    enum class Action { Start, Help, Version, Error };
    Action action = Action::Start;
    // The text to print: the help, the version, or the one-line error.
    QString text;
    // The files and folders to start with, as given.
    QStringList paths;
};

// Reads the arguments (the program's name first). Needs no application
// object, so that --help and --version work without a display.
CommandLine ParseCommandLine(const QStringList& arguments);
