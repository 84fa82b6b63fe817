// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The program's temporary folder: a private folder of the user's inside the
// system's temporary folder (TEMP when set and not empty). It holds the
// holding copies and one folder per run.
QString ProgramTempFolder();

// Makes the folder (mode 0700) when it is missing and checks that it is a real
// folder, owned by the user and writable by nobody else. Throws ProgramError
// with a message for the user when it is not: nothing may run from a folder
// that someone else could have written.
void EnsurePrivateFolder(const QString& folder);

// The folder one run works in, made with a name of its own inside the private
// folder and locked for as long as this object lives, so that no other run,
// in this program or another copy of it, ever touches its files. Removed,
// with everything in it, when the object goes.
class RunFolder final
{
public:
    // Throws ProgramError when the folder cannot be made or locked.
    explicit RunFolder(const QString& privateFolder);
    ~RunFolder();
    Q_DISABLE_COPY_MOVE(RunFolder)

    QString path() const { return m_path; }

private:
    QString m_path;
    int m_lock = -1;
};

// Removes the run folders in the private folder that no run holds: what a
// crash or a killed program left behind. A held folder is never touched.
void RemoveStaleRunFolders(const QString& privateFolder);

// Copies the files directly in the program folder's "ps" into `target`,
// replacing what is there; names starting with "~" are left out. Returns a
// description of each copy that failed; the others go on.
QStringList CopyPSFiles(const QString& programFolder, const QString& target);
