// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/ImageSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

// The command line of tollhaven-cli.

inline constexpr char kCliName[] = "tollhaven-cli";

// One PATH as given. `path` is the name as text; a name whose bytes do not
// survive that form names no file the program could open again.
struct PathArgument
{
    QString path;
    bool validText = true;
};

struct CliOptions
{
    QString preset = QStringLiteral("ebook");
    ImageSettings images; // on top of the preset
    qint64 targetSize = 0; // bytes each result should fit under; 0: no target
    QString outputFolder; // empty with --in-place
    bool inPlace = false;
    bool beside = false; // each result in its input's own folder
    QString suffix = QStringLiteral("-reduced"); // empty with --same-name
    bool overwrite = false;
    bool skipExisting = false; // an existing output counts as done
    bool keepTimes = false;    // a result keeps its input's modification time
    bool breakLinks = false;   // --in-place replaces files with other hard links too
    bool dryRun = false;
    double minSaving = 0;      // percent a result must save, or the input is kept
    QString filesFrom;         // a file that lists more PATHs; "-" is standard input
    bool nulSeparated = false; // the list's names end with NUL, not a line end
    QString extension = QStringLiteral("pdf");
    int jobs = 1;
    std::chrono::seconds timeout{1800};
    bool squeeze = true;
    bool quiet = false;
    bool json = false;
    bool notify = false; // a desktop notification says how the run went
    QList<PathArgument> paths;
};

struct CommandLine
{
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    CliOptions options;
    QString error; // with UsageError: what is wrong, in one line
};

// The longest --timeout a timer can hold, in seconds.
inline constexpr int kMaxTimeoutSeconds = 2147483;

// Reads the arguments that follow the program's name, as the raw bytes the
// system gave. Options and PATHs may come in any order; "--" ends the
// options. --help and --version answer at once, whatever follows them.
CommandLine ParseCommandLine(const QList<QByteArray>& arguments, int defaultJobs);

// What --help prints.
QString HelpText();
// What --version prints.
QString VersionText();
// The line a usage error prints on standard error.
QString UsageErrorText(const QString& error);
