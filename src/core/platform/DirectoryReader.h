// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// One name in a folder, as the folder listing gives it.
struct DirectoryEntry
{
    QString name; // as ShownName gives it
    bool isFolder = false; // a real folder, not a link to one
    bool validText = true; // false: the name is only shown, it opens nothing
};

struct DirectoryListing
{
    QList<DirectoryEntry> entries; // in the order the file system gives them
    int error = 0;                 // errno of a failed listing; 0 when it worked
};

// Reads the names in one folder, sorted by name. Tests put a reader in its place that fails
// where they want it to, since a permission error cannot be made as root.
class DirectoryReader
{
public:
    virtual ~DirectoryReader();
    virtual DirectoryListing read(const QString& folder) const;
};
