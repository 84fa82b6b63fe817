// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <ctime>

// Which file a path names, beyond its name: the same file under two names
// (hard links) is reduced once, and a file replaced in place must still be
// the one that was read.
struct FileIdentity
{
    bool exists = false;
    bool isLink = false; // the path itself is a symbolic link
    quint64 device = 0;  // of the file, links followed
    quint64 inode = 0;
    quint64 links = 0; // hard links to it
    qint64 size = 0;
    timespec modified{};
    timespec changed{}; // the inode's change time: any write, rename or chmod moves it

    // The same file, unchanged since: same inode (so not swapped for another
    // file or a link), same size, same modification and change times.
    bool unchangedSince(const FileIdentity& earlier) const;
    // Both name one file: the same device and inode.
    bool isSameFile(const FileIdentity& other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
};

FileIdentity IdentityOf(const QString& path);

// For each path, the index of the first earlier path that names the same
// file (through another hard link, or the same link), or -1.
QList<int> FirstOfSameFile(const QList<FileIdentity>& files);

// Makes `path` another name of the file `existing` names (a hard link; a
// symbolic link is followed), in one step: a link
// made beside it under a temporary name is renamed over it. Throws
// ProgramError when it cannot; `path` is then as it was.
void ReplaceWithHardLink(const QString& existing, const QString& path);
