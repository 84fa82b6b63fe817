// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "platform/Confinement.h"

#include <QCommandLineParser>
#include <QCoreApplication>

// Only help and version are registered, so any other option fails the parse. Error, help and
// version are checked in that order, so "-h -v" gives the help.
CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("CommandLine", "Show this help and exit."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("CommandLine", "Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);

    CommandLine command;
    // parse rather than process: process would print and exit by itself, leaving the caller no
    // text to handle.
    if (!parser.parse(arguments)) {
        command.action = CommandLine::Action::Error;
        // simplified folds the parser's message onto one line, so the error text stays a single
        // line.
        command.text
            = QCoreApplication::translate("CommandLine", "tollhaven: %1 Try 'tollhaven --help'.\n")
                  .arg(parser.errorText().simplified());
        return command;
    }
    if (parser.isSet(help)) {
        command.action = CommandLine::Action::Help;
        command.text = QCoreApplication::translate(
            "CommandLine",
            "Usage: tollhaven [OPTION]... [FILE|FOLDER]...\n"
            "Make PDF files smaller in batches with Ghostscript.\n"
            "\n"
            "The window opens with the files in its job list; a folder adds the PDF\n"
            "files in it and in all its sub-folders.\n"
            "\n"
            "  -h, --help     show this help and exit\n"
            "  -v, --version  show the version and exit\n");
        return command;
    }
    if (parser.isSet(version)) {
        command.action = CommandLine::Action::Version;
        // TOLLHAVEN_VERSION is a string literal from the build, joined to the text at compile
        // time.
        command.text = QStringLiteral("tollhaven " TOLLHAVEN_VERSION "\n");
        // When there is a notice, it follows the version on a line of its own.
        if (const QString notice = UnconfinedNotice(); !notice.isEmpty())
            command.text += notice + QLatin1Char('\n');
        return command;
    }
    // Paths are passed on as given; nothing here checks that they exist.
    command.paths = parser.positionalArguments();
    return command;
}
