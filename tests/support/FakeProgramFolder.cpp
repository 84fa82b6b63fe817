// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeProgramFolder.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The build's own program folder, from which the real helper, Ghostscript and tollhaven-cli are
// taken.
const QString kBuilt = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER);

} // namespace

FakeProgramFolder::FakeProgramFolder(const QByteArray& gsLines)
{
    // The helper is a symbolic link, not a copy, so this folder runs the helper as it was last
    // built; if the link cannot be made, the test program ends.
    setGsLines(gsLines);
    if (!QFile::link(kBuilt + QStringLiteral("/tollhaven-squeeze"), squeezeHelper()))
        qFatal("cannot make a program folder in %s", qPrintable(path()));
}

void FakeProgramFolder::setGsLines(const QByteArray& lines) const
{
    // The loop leaves $output holding the value of the last -sOutputFile= word and $input holding
    // the last argument. The test's lines run next, then exec hands the same arguments to the
    // built Ghostscript, unless the lines have already exited.
    writeExecutable(QStringLiteral("ps/gs"),
                    "#!/bin/sh\n"
                    "for word; do\n"
                    "  case \"$word\" in -sOutputFile=*) output=\"${word#-sOutputFile=}\";; esac\n"
                    "  input=\"$word\"\n"
                    "done\n"
                        + lines + "\nexec '" + QFile::encodeName(kBuilt) + "/ps/gs' \"$@\"\n");
}

namespace {

// The hostile program where the confined process may run it, and the line
// that starts it.
QByteArray hostileCall(const FakeProgramFolder& folder, const char* role,
                       const QByteArray& attempt, const QByteArray& target)
{
    // The hostile program is copied only once per folder; later calls reuse the copy already
    // there.
    if (!QFile::exists(folder.hostileProgram())
        && !QFile::copy(QStringLiteral(TOLLHAVEN_HOSTILE_PROGRAM), folder.hostileProgram()))
        qFatal("cannot copy the hostile program to %s", qPrintable(folder.path()));
    // The result reads exec '<copy>' <role> <attempt> '<target>'. setHostileGs appends "$@" to it;
    // the helper's script does not.
    return "exec '" + QFile::encodeName(folder.hostileProgram()) + "' " + role + " " + attempt
           + " '" + target + "'";
}

} // namespace

void FakeProgramFolder::setHostileGs(const QByteArray& attempt, const QByteArray& target) const
{
    writeExecutable(QStringLiteral("ps/gs"),
                    "#!/bin/sh\n" + hostileCall(*this, "gs", attempt, target) + " \"$@\"\n");
}

void FakeProgramFolder::setHostileHelper(const QByteArray& attempt,
                                         const QByteArray& target) const
{
    // With the helper replaced, ps/gs becomes a script that execs whatever gs is found on PATH.
    writeExecutable(QStringLiteral("ps/gs"), "#!/bin/sh\nexec gs \"$@\"\n");
    writeExecutable(QStringLiteral("tollhaven-squeeze"),
                    "#!/bin/sh\n" + hostileCall(*this, "helper", attempt, target) + "\n");
}

void FakeProgramFolder::removeGs() const
{
    QFile::remove(gs());
}

void FakeProgramFolder::writeExecutable(const QString& relative, const QByteArray& script) const
{
    const QString file = path(relative);
    // The old file is removed first, so that a symbolic link at this path (as tollhaven-squeeze is
    // at first) is replaced, not written through to the built program it points at.
    QFile::remove(file);
    // The parent folder is made as needed, so ps/gs can be written again after removeGs.
    QDir().mkpath(QFileInfo(file).path());
    // Only the owner may read, write or run the script.
    WriteFile(file, script,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString FakeProgramFolder::copyCli() const
{
    const QString cli = path(QStringLiteral("tollhaven-cli"));
    // The copy is made only when none is there yet, so repeated calls return the same file.
    if (!QFile::exists(cli) && !QFile::copy(kBuilt + QStringLiteral("/tollhaven-cli"), cli))
        qFatal("cannot copy tollhaven-cli to %s", qPrintable(path()));
    return cli;
}

Unconfined::Unconfined()
{
    // The variable is set for as long as this object lives.
    qputenv(kVariable, "1");
}

Unconfined::~Unconfined()
{
    // The variable is unset, not put back to any value it had before the constructor ran.
    qunsetenv(kVariable);
}
