// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectoryReader.h"

#include "platform/FileHelpers.h"
#include "platform/ShownName.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

// Lists one folder with opendir and readdir and skips "." and "..". An entry counts as a folder
// from its directory type, or from lstat when the file system reports the type as unknown, so a
// link to a folder is not counted. Each name goes through ShownName and NameRoundTrips. An empty
// path or a failed open gives only an errno, while a read error keeps the names gathered so far.
DirectoryReader::~DirectoryReader() = default;

DirectoryListing DirectoryReader::read(const QString& folder) const
{
    DirectoryListing listing;
    if (folder.isEmpty()) {
        listing.error = ENOENT;
        return listing;
    }
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = ::opendir(encoded.constData());
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    const QByteArray prefix = encoded.endsWith('/') ? encoded : encoded + '/';
    // readdir returns null both at the end and on error, so errno is cleared before every call and
    // only errno tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            isFolder = ::lstat((prefix + name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        listing.entries.append({ShownName(name), isFolder, NameRoundTrips(name)});
        errno = 0;
    }
    if (errno != 0)
        listing.error = errno;
    ::closedir(dir);

    // In name order, letter case aside, as NTFS lists a folder: the order in
    // which the user sees the folder, and the same at every run.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) {
                  const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
                  // Names equal apart from case fall back to an exact comparison, so "Readme" and
                  // "README" always come out in the same order.
                  return folded != 0 ? folded < 0 : a.name < b.name;
              });
    return listing;
}
