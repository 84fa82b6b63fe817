// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"
#include "CliRun.h"
#include "platform/Translation.h"
#include "reduce/ProgramFiles.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString programFolder = ProgramFolder(QCoreApplication::applicationDirPath());
    const Translations translations(programFolder,
                                    MessageLanguages(QProcessEnvironment::systemEnvironment()));
    // The raw bytes: a name that is not valid text must be told from one that is.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    // The machine's ideal thread count goes to the parser along with the arguments.
    const CommandLine line = ParseCommandLine(arguments, QThread::idealThreadCount());
    switch (line.action) {
    case CommandLine::Action::Help:
        // Help and version text go to standard output with status 0.
        std::fputs(HelpText().toUtf8().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(VersionText().toUtf8().constData(), stdout);
        return 0;
    case CommandLine::Action::UsageError:
        // A usage error goes to standard error with status 2, apart from the 1 that a run with
        // problems ends with.
        std::fputs(UsageErrorText(line.error).toUtf8().constData(), stderr);
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    // A run is built only when the command line asks for one; the status exec returns becomes the
    // exit status of the process.
    CliRun run(line.options, programFolder);
    return run.exec();
}
