// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TreeMaker.h"

#include <QByteArray>
#include <QString>

// A program folder of a test's own, laid out as the build lays out its own:
// ps/gs, a shell script that runs the test's lines in the slot folder and
// then, unless they end it, the built Ghostscript with the same arguments;
// tollhaven-squeeze, a link to the built helper. Ghostscript is started with
// an argument vector, so the lines find the output as $output (the
// -sOutputFile= word) and the input as $input (the last argument).
class FakeProgramFolder final
{
public:
    // `gsLines` empty: the built Ghostscript as it is.
    explicit FakeProgramFolder(const QByteArray& gsLines = QByteArray());
    Q_DISABLE_COPY_MOVE(FakeProgramFolder)

    QString path(const QString& relative = QString()) const { return m_folder.path(relative); }
    QString gs() const { return path(QStringLiteral("ps/gs")); }
    QString squeezeHelper() const { return path(QStringLiteral("tollhaven-squeeze")); }

    // Puts these lines in Ghostscript's place; "exec sleep 300" makes one
    // that never ends.
    void setGsLines(const QByteArray& lines) const;
    // No Ghostscript at all: an empty ps/.
    void removeGs() const;
    // Puts a hostile program in Ghostscript's place, or in the helper's (the
    // other one then is the real one): it tries `attempt` on `target` and,
    // should that work, goes on as the real program would, so that the job
    // succeeds; otherwise it ends with status 1. The attempts are listed in
    // Hostile.cpp.
    void setHostileGs(const QByteArray& attempt, const QByteArray& target) const;
    void setHostileHelper(const QByteArray& attempt, const QByteArray& target) const;
    // The hostile program's copy, which every process of it runs.
    QString hostileProgram() const { return path(QStringLiteral("tollhaven-hostile")); }
    // Writes an executable script of the test's own in the folder.
    void writeExecutable(const QString& relative, const QByteArray& script) const;
    // Copies the built tollhaven-cli in, so that it takes this folder for its
    // own; returns the copy.
    QString copyCli() const;

private:
    TreeMaker m_folder;
};

// A fake that leaves notes outside its slot folder, or runs the built
// Ghostscript from the build folder, cannot work confined: while this lives,
// documents are read unconfined, as on a kernel without Landlock. The
// confinement itself is tested with hostile programs in Ghostscript's place.
class Unconfined final
{
public:
    Unconfined();
    ~Unconfined();
    Q_DISABLE_COPY_MOVE(Unconfined)

    static constexpr const char* kVariable = "TOLLHAVEN_UNCONFINED";
};
