// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/Form1.h"
#include "app/ProgramArt.h"
#include "app/Session.h"
#include "app/SingleInstance.h"
#include "platform/ProgramError.h"
#include "platform/QtPlatform.h"
#include "platform/TerminationSignals.h"
#include "platform/Translation.h"
#include "reduce/ProgramFiles.h"
#include "reduce/WorkArea.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Prints what `text` makes in the user's language and gives `status` back.
// These texts come before the window, whose application object needs a
// display; translating needs an application object of its own.
int tell(int argc, char** argv, std::FILE* stream, const std::function<QString()>& text, int status)
{
    QCoreApplication app(argc, argv);
    const Translations translations(ProgramFolder(QCoreApplication::applicationDirPath()),
                                    MessageLanguages(QProcessEnvironment::systemEnvironment()));
    print(stream, text());
    return status;
}

// How long a second start waits for the first window to take its files
// before it opens a window of its own.
constexpr int kHandOverLimitMs = 5000;

// The user's private folder, where the first window listens; none when it
// is not safe to use (the window tells of that when a run starts).
std::unique_ptr<PrivateFolder> OpenPrivateFolder()
{
    try {
        return std::make_unique<PrivateFolder>();
    } catch (const ProgramError&) {
        return nullptr;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Read before the application object, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const CommandLine command = ParseCommandLine(arguments);
    const auto commandText = [&arguments] { return ParseCommandLine(arguments).text; };
    switch (command.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        return tell(argc, argv, stdout, commandText, 0);
    case CommandLine::Action::Error:
        return tell(argc, argv, stderr, commandText, 2);
    case CommandLine::Action::Start:
        break;
    }

    if (!MissingDisplayText(QProcessEnvironment::systemEnvironment()).isEmpty())
        return tell(
            argc, argv, stderr,
            [] { return MissingDisplayText(QProcessEnvironment::systemEnvironment()); }, 1);

    // One window per user and display: a later start on the same display
    // hands its files to the first one there.
    const std::unique_ptr<PrivateFolder> privateFolder = OpenPrivateFolder();
    const QString instanceKey = InstanceKey(QProcessEnvironment::systemEnvironment());
    std::unique_ptr<InstanceServer> instance;
    if (privateFolder) {
        instance = std::make_unique<InstanceServer>(privateFolder->path(), instanceKey);
        if (!instance->lock()) {
            instance.reset();
            if (HandToRunningInstance(privateFolder->path(), instanceKey, command.paths,
                                      kHandOverLimitMs))
                return 0;
            // The first window did not answer: this start opens its own.
        }
    }

    std::optional<DisplayStartGuard> displayGuard;
    displayGuard.emplace();
    QApplication app(argc, argv);
    displayGuard.reset();
    const QString programFolder = ProgramFolder(QCoreApplication::applicationDirPath());
    const Translations translations(programFolder,
                                    MessageLanguages(QProcessEnvironment::systemEnvironment()));
    // The window's class on X11 is the program's name, which the launcher's
    // StartupWMClass names; Wayland matches by the desktop file's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.brackwater.Tollhaven"));
    QApplication::setWindowIcon(ProgramIcon());
    TerminationSignals termination;

    // A signal while a start-up message is up leaves that message's loop.
    const QMetaObject::Connection duringStartUp = QObject::connect(
        &termination, &TerminationSignals::terminationRequested, [] { QCoreApplication::exit(0); });
    QtPlatform platform;
    Session session(programFolder);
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
    if (instance) {
        QObject::connect(instance.get(), &InstanceServer::pathsArrived, &form1,
                         [&form1](const QStringList& paths) {
                             form1.comeForward();
                             if (!paths.isEmpty())
                                 form1.openPaths(paths);
                         });
        // Only now: a message box of the start-up turns the event loop, and a
        // later start's files taken then would have had nobody to go to (a
        // later start waits for the socket meanwhile).
        if (!instance->listen())
            instance.reset();
    }
    return QApplication::exec();
}
