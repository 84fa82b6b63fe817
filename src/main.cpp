// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/ProgramArt.h"
#include "app/Session.h"
#include "platform/QtPlatform.h"
#include "platform/TerminationSignals.h"
#include "reduce/ProgramFiles.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char** argv)
{
    // Read before the application object, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const CommandLine command = ParseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        print(stdout, command.text);
        return 0;
    case CommandLine::Action::Error:
        print(stderr, command.text);
        return 2;
    case CommandLine::Action::Start:
        break;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.brackwater.Tollhaven"));
    QApplication::setWindowIcon(ProgramIcon());
    TerminationSignals termination;

    // A signal while a start-up message is up leaves that message's loop.
    const QMetaObject::Connection duringStartUp = QObject::connect(
        &termination, &TerminationSignals::terminationRequested, [] { QCoreApplication::exit(0); });
    QtPlatform platform;
    Session session(ProgramFolder(QCoreApplication::applicationDirPath()));
    Form1 form1(platform, session);
    QObject::disconnect(duringStartUp);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &form1,
                     &Form1::endProgramOnSignal);
    if (termination.arrived() != 0) {
        form1.endProgramOnSignal();
        return 0;
    }
    form1.show();
    if (!command.paths.isEmpty())
        QTimer::singleShot(0, &form1, [&] { form1.openPaths(command.paths); });
    return QApplication::exec();
}
