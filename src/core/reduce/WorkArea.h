// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The system's temporary folder: TEMP when set, else QDir::tempPath(), made
// absolute; /tmp when that is empty, missing, or not a folder the user can
// write in.
QString SystemTempFolder();

// The program's temporary folder as the user knows it: a private folder of the
// user's inside the system's temporary folder. It holds the holding copies and
// one folder per run.
QString ProgramTempFolder();

// The program's temporary folder, made (mode 0700) when it is missing, opened
// and checked: it must be a real folder, not a link, owned by the user and
// open to nobody else, and every folder above it up to "/" must belong to the
// user or to root and be writable by nobody else, or have the sticky bit (as
// /tmp has), so that no other user can swap it for a folder of theirs. When
// someone else has taken the name (another user's folder, a link, a file), a
// fresh folder made with mkdtemp beside it is used instead. Every later use
// goes through the descriptor held here, so a rename after the check cannot
// redirect it. Throws ProgramError with a message for the user, naming the
// folder and why, when no safe folder can be had: nothing is run from it.
class PrivateFolder final
{
public:
    explicit PrivateFolder(const QString& folder = ProgramTempFolder());
    ~PrivateFolder();
    Q_DISABLE_COPY_MOVE(PrivateFolder)

    // A path that reaches the checked folder through its descriptor; valid in
    // this process only.
    QString path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
    QString m_fresh; // the fresh folder made in place of a taken name
};

// The folder one run works in, made with a name of its own inside the private
// folder (a PrivateFolder's path) and locked for as long as this object lives, so that no other run,
// in this program or another copy of it, ever touches its files. Removed,
// with everything in it, when the object goes. Inside it:
//   holding/            the kept results, until they are saved or thrown away
//   groups/             a file for each process group of the run
//   job-N/input.pdf     job N's private copy of its input
//   job-N/work/         its helper's folder: the candidates made of it
//   gs-N/               its Ghostscript's folder while that runs
//   gs-N.pdfreduced.sh  what its Ghostscript is told, for a person to read
//   and Ghostscript's runtime, staged once for the run.
class RunFolder final
{
public:
    // Throws ProgramError when the folder cannot be made or locked.
    explicit RunFolder(const QString& privateFolder);
    ~RunFolder();
    Q_DISABLE_COPY_MOVE(RunFolder)

    QString path() const { return m_path; }
    QString holding() const;
    QString groups() const;
    QString job(int index) const;
    QString jobInput(int index) const;
    QString jobWork(int index) const;
    QString ghostscript(int index) const;

    // Makes job `index`'s Ghostscript folder afresh: links to each of the
    // `staged` runtime files and to the job's private copy as current.pdf,
    // and `script` written beside it, read-only. Nothing runs the script,
    // and Ghostscript cannot write where it lies. Throws ProgramError.
    void stageGhostscript(int index, const QStringList& staged, const QString& script);
    // Removes job `index`'s Ghostscript folder, with whatever it left, and
    // its script.
    void removeGhostscript(int index) const;
    // Removes everything but the holding copies and the group records.
    void clear() const;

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
