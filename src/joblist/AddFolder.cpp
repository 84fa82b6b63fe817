// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/AddFolder.h"

#include "app/ErrorReport.h"
#include "platform/DirectoryReader.h"
#include "platform/EventLoop.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder that is gone, or that the user may not read, is left out quietly.
bool isGoneOrDenied(int error)
{
    // Other errors, such as a failing disk, are not in this set, so the callers below throw them
    // as a ProgramError instead of leaving the folder out.
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM;
}

QString listingErrorText(const QString& folder, int error)
{
    return QStringLiteral("The folder %1 could not be listed: %2")
        .arg(folder, qt_error_string(error));
}

bool isWalkableName(const QString& name)
{
    // A name is not descended into if it reaches kMaxWalkedPathLength, contains a control
    // character or '?', or is "." or "..", which would lead the walk back to the same folder or
    // its parent.
    return name.size() < kMaxWalkedPathLength && !HasBadNameChars(name)
           && name != QLatin1String(".") && name != QLatin1String("..");
}

QString collapsePairs(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Scanning left to right, a separator followed by another one keeps the first and skips the
    // second. So "a//b" gives "a/b", and three separators in a row give two.
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == kPathSeparator && i + 1 < text.size() && text[i + 1] == kPathSeparator)
            ++i;
    }
    return out;
}

} // namespace

bool FileIsPresent(const QString& path)
{
    // An empty path counts as absent without any system call.
    if (path.isEmpty())
        return false;
    // Non-blocking, so that a named pipe cannot stall the window.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // fstat looks at the very file that was opened, and only a regular file counts; folders,
    // devices and pipes give false.
    const bool isFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return isFile;
}

bool HasBadNameChars(const QString& name)
{
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        // Below 32 and from 127 to 159 are the C0 and C1 control characters and DEL; '?' is
        // refused as well.
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?')
            return true;
    }
    return false;
}

QString CollapseBackslashes(const QString& path)
{
    const QString pair(2, kPathSeparator);
    // A path that starts with two separators keeps exactly two at its head, however many there
    // were, and the rest is collapsed pairwise. A single leading separator just goes through
    // collapsePairs.
    if (!path.startsWith(pair))
        return collapsePairs(path);
    qsizetype rest = 0;
    while (rest < path.size() && path[rest] == kPathSeparator)
        ++rest;
    return pair + collapsePairs(QStringView(path).mid(rest));
}

QString WithTrailingSeparator(const QString& folder)
{
    return folder.endsWith(kPathSeparator) ? folder : folder + kPathSeparator;
}

bool WildcardMatch(const QString& pattern, const QString& name)
{
    // "*.*" matches every name, even one with no dot in it.
    if (pattern == QLatin1String("*.*"))
        return true;
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    // Greedy matching with one backtrack point: starP is the last '*' seen and starN the name
    // position it has absorbed up to. On a mismatch the star takes one more character. For example
    // "*.pdf" against "a.PDF": '.' fails on 'a', so the star takes 'a', then ".PDF" matches
    // case-folded.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QStringList ListFolderFiles(const DirectoryReader& reader, const QString& folder,
                            const QString& pattern)
{
    const QString prefix = WithTrailingSeparator(folder);
    const DirectoryListing listing = reader.read(prefix);
    if (listing.error != 0) {
        // A folder that is gone or denied yields no files rather than an error.
        if (isGoneOrDenied(listing.error))
            return {};
        throw ProgramError(listingErrorText(folder, listing.error));
    }
    QStringList names;
    for (const DirectoryEntry& entry : listing.entries) {
        // Each name that matches is also opened, so only entries that are regular files right now
        // are listed.
        if (!entry.isFolder && WildcardMatch(pattern, entry.name)
            && FileIsPresent(prefix + entry.name))
            names.append(entry.name);
    }
    return names;
}

void GetSubDirectories2016(const DirectoryReader& reader, Platform& platform, QWidget* owner,
                           FolderCollection& folders, bool recurse)
{
    GuardedProcedure walk(
        platform, owner, QStringLiteral("in Sedgemoor2021/08/31.AddFolder.GetSubDirectories2016 "));
    ThrottledYield yield;

    // Breadth first over one growing list: each level's folders follow the
    // level above, in the order of their parents.
    struct Entry
    {
        QString path;
        bool removed = false;
    };
    std::vector<Entry> all;
    all.reserve(static_cast<size_t>(folders.size()));
    for (const QString& folder : std::as_const(folders))
        all.push_back({folder});

    size_t levelBegin = 0;
    size_t levelEnd = all.size();
    // The range from levelBegin to levelEnd is one level of the tree, and the loop ends when a
    // level adds no sub-folders.
    for (bool topLevel = true; levelBegin < levelEnd; topLevel = false) {
        for (size_t i = levelBegin; i < levelEnd; ++i) {
            // The path is copied rather than referenced, because push_back below can reallocate
            // `all`. For the same reason the lambda indexes all[i] instead of holding a reference.
            const QString folder = all[i].path;
            walk.step(100, [&] {
                if (!IsFolder(folder)) {
                    // Starting entries stay; a sub-folder that has gone is dropped.
                    all[i].removed = !topLevel;
                    return;
                }
                // A folder this long is kept but not read.
                if (folder.size() >= kMaxWalkedPathLength)
                    return;
                yield();
                const DirectoryListing listing = reader.read(folder);
                // This folder's children begin here, so a failed listing can remove exactly them.
                const size_t foundBefore = all.size();
                for (const DirectoryEntry& entry : listing.entries) {
                    if (!entry.isFolder)
                        continue;
                    yield();
                    if (isWalkableName(entry.name))
                        all.push_back({folder + entry.name + kPathSeparator});
                }
                if (listing.error == 0)
                    return;
                if (!isGoneOrDenied(listing.error))
                    throw ProgramError(listingErrorText(folder, listing.error));
                // Nothing of a folder that may not be read is taken.
                all.resize(foundBefore);
                // Unlike a gone starting folder, a starting folder that cannot be read is dropped
                // too.
                all[i].removed = true;
            });
        }
        // Without recurse, only the starting folders are read. The result is those folders plus
        // their direct sub-folders, which are never checked or read.
        if (!recurse && topLevel)
            break;
        levelBegin = levelEnd;
        levelEnd = all.size();
    }

    folders.clear();
    folders.reserve(static_cast<qsizetype>(all.size()));
    // The result is rebuilt in breadth-first order, leaving out removed entries.
    for (const Entry& entry : all) {
        if (!entry.removed)
            folders.append(entry.path);
    }
}
