// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// What a process that reads a user's document may reach. Every such process
// (Ghostscript, the helper that reads and rewrites PDFs) gets it, set up in
// the child between fork and exec, so that a document that takes control of
// its reader still reaches nothing of the user's: no file outside its own
// folder, no network, no socket, no change to any file's mode, owner, times or
// extended attributes, no keyring, no other process, no process that outlives
// it, and limits on memory, file size and processor time that end a bomb in
// its own job.
struct ConfinementRules
{
    // Folders and files the process may read and run; missing ones are left
    // out.
    QStringList readable;
    // The one folder it may write in (read too).
    QString writable;
    qint64 addressSpace = 0; // bytes; 0 for no limit
    qint64 fileSize = 0;     // bytes, the largest file it may write; 0 for no limit
    int cpuSeconds = 0;      // 0 for no limit
};

// The system folders and files a PDF reader needs: libraries, fonts,
// Ghostscript's resources, a few configuration files.
QStringList SystemReadableFolders();

// The Landlock version the kernel offers; 0 when it offers none (an old
// kernel, or Landlock switched off), and then nothing can be confined.
int LandlockVersion();

// One sentence for the user when documents cannot be confined here; empty
// when they can.
QString UnconfinedNotice();

// Whether processes that read documents are confined: Landlock is there, and
// TOLLHAVEN_UNCONFINED is not set (for debugging and the benchmark's
// comparison; it runs documents as a kernel without Landlock would).
bool ConfinementWanted();

// Confinement prepared in the parent, applied in the child. Preparing opens
// the allowed folders and builds the kernel's rule set once, so that the child
// only makes a few system calls that are safe between fork and exec.
class Confinement final
{
public:
    // Throws ProgramError when the rules cannot be prepared although the
    // kernel offers Landlock; with no Landlock, only the limits, the parent
    // death signal and no-new-privileges are applied.
    explicit Confinement(const ConfinementRules& rules);
    ~Confinement();
    Q_DISABLE_COPY_MOVE(Confinement)

    // In the child, after fork and before exec: never returns when a step
    // fails, so that nothing runs unconfined by accident. Only system calls
    // that are safe between fork and exec, and no memory is taken.
    //
    // Where the kernel allows a process namespace, every process the child
    // starts is born in one that ends with the child: its first process
    // waits in the child's group (see holdNamespace in the source).
    void applyInChild() const noexcept;

private:
    // Descriptors, keyring, limits: what every child gets, confined or not.
    void applyHygiene() const noexcept;
    void applyConfinement() const noexcept;

    int m_ruleset = -1;
    int m_parent = 0;
    qint64 m_addressSpace = 0;
    qint64 m_fileSize = 0;
    int m_cpuSeconds = 0;
    bool m_ownUser = false; // a user namespace is needed for the other namespaces
    // The system-call filter, as the kernel takes it (struct sock_filter).
    std::vector<std::uint64_t> m_filter;
};
