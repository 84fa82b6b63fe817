// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/AddFolder.h"

#include "platform/CancelToken.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QCoreApplication>

#include <cerrno>
#include <vector>

namespace {

// A folder that is gone, or that the user may not read, is left out quietly.
bool isGoneOrDenied(int error)
{
    // ENOENT and ENOTDIR mean the path or one of its parts is not there as a folder, and EACCES
    // and EPERM mean reading was refused. Callers count these as "unreadable" and go on; any other
    // errno becomes a ProgramError.
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM;
}

// Joins the folder with the system's text for the errno, under the "AddFolder" translation
// context.
QString listingErrorText(const QString& folder, int error)
{
    return QCoreApplication::translate("AddFolder", "The folder %1 could not be listed: %2")
        .arg(folder, qt_error_string(error));
}

} // namespace

// Compares the member pointer with each counter in turn, so any counter not named here, which
// leaves only badCharacters, gets the last text.
QString SkippedReasonText(int SkippedEntries::*reason)
{
    if (reason == &SkippedEntries::tooLong)
        return QCoreApplication::translate("AddFolder", "path too long");
    if (reason == &SkippedEntries::unreadable)
        return QCoreApplication::translate("AddFolder", "folder could not be read");
    if (reason == &SkippedEntries::invalidNames)
        return QCoreApplication::translate("AddFolder", "name is not valid text");
    return QCoreApplication::translate("AddFolder", "name holds \"?\" or a control character");
}

void SkippedEntries::add(int SkippedEntries::*reason, const QString& path)
{
    // The member pointer picks the counter, and the same call records the entry, so total() and
    // entries.size() grow together.
    ++(this->*reason);
    entries.append({path, SkippedReasonText(reason)});
}

bool HasBadNameChars(const QString& name)
{
    for (const QChar c : name) {
        // Each UTF-16 code unit is tested on its own: "a\tb" gives true (tab is 9), and "é" (233)
        // gives false.
        const char16_t code = c.unicode();
        // The ranges are the C0 controls (0 to 31), DEL (127) and the C1 controls (128 to 159),
        // plus '?'.
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?')
            return true;
    }
    return false;
}

QString ExtensionFromAnswer(const QString& answer)
{
    // Only one prefix is removed: " *.pdf " gives "pdf", ".*" gives "*", "*" stays "*", and
    // "..pdf" gives ".pdf".
    QString extension = answer.trimmed();
    if (extension == QLatin1String("*.*"))
        return QStringLiteral("*");
    if (extension.startsWith(QLatin1String("*.")))
        extension.remove(0, 2);
    else if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension;
}

bool WildcardMatch(const QString& pattern, const QString& name)
{
    // The general loop below would demand a dot, so this case is settled before it.
    if (pattern == QLatin1String("*.*"))
        return true;
    qsizetype p = 0;
    qsizetype n = 0;
    // starP is the last '*' seen (-1 while there is none), and starN is the name position that
    // star started at.
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // Backtracking: the last star takes one more character and matching resumes just after
            // it. For "*.pdf" on "a.b.pdf", the star first absorbs "a", then "a.b", and then
            // ".pdf" matches to the end.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    // Only a fully used pattern matches, so an empty pattern matches only an empty name.
    return p == pattern.size();
}

bool IsAddedFolderFile(const QString& folder, const QString& name)
{
    // A "~" name is refused without touching the disk, and a name not starting with '.' is taken
    // without reading attributes.
    if (name.startsWith(QLatin1Char('~')))
        return false;
    // Only a hidden name can carry exactly hidden + archive: an ordinary
    // hidden file, which is left out.
    return !name.startsWith(QLatin1Char('.'))
           || FileAttributes(WithTrailingSeparator(folder) + name)
                  != (HiddenAttribute | ArchiveAttribute);
}

QStringList ListFolderFiles(const DirectoryReader& reader, const QString& folder,
                            const QString& pattern, SkippedEntries* skipped)
{
    SkippedEntries ignored;
    // A local counter takes the counts when the caller passes no SkippedEntries, so the code below
    // never checks for null.
    SkippedEntries& counts = skipped ? *skipped : ignored;
    // The prefix ends with a separator, so prefix + name is the full path used for checks and
    // counts.
    const QString prefix = WithTrailingSeparator(folder);
    const DirectoryListing listing = reader.read(prefix);
    if (listing.error != 0) {
        if (isGoneOrDenied(listing.error)) {
            // The folder is recorded under its prefixed path, and the caller gets no names instead
            // of an error.
            counts.add(&SkippedEntries::unreadable, prefix);
            return {};
        }
        throw ProgramError(listingErrorText(folder, listing.error));
    }
    QStringList names;
    for (const DirectoryEntry& entry : listing.entries) {
        // Folders and names that do not match are passed over without being counted.
        if (entry.isFolder || !WildcardMatch(pattern, entry.name))
            continue;
        // Names that are not valid text are counted with their full path. Valid names that fail
        // FileIsPresent are dropped without a count.
        if (!entry.validText || !PathIsValidText(entry.name))
            counts.add(&SkippedEntries::invalidNames, prefix + entry.name);
        else if (FileIsPresent(prefix + entry.name))
            names.append(entry.name);
    }
    return names;
}

void GetSubDirectories2016(const DirectoryReader& reader, FolderCollection& folders, bool recurse,
                           const WalkErrorReport& report, SkippedEntries* skipped,
                           const CancelToken* cancel)
{
    SkippedEntries ignored;
    // The local counter again stands in when `skipped` is null.
    SkippedEntries& counts = skipped ? *skipped : ignored;

    // Breadth first over one growing list: each level's folders follow the
    // level above, in the order of their parents.
    struct Entry
    {
        QString path;
        bool removed = false;
    };
    // Entries are flagged as removed instead of erased, so indices into `all` stay valid while
    // children are appended.
    std::vector<Entry> all;
    all.reserve(static_cast<size_t>(folders.size()));
    for (const QString& folder : std::as_const(folders))
        all.push_back({folder});

    size_t levelBegin = 0;
    size_t levelEnd = all.size();
    // [levelBegin, levelEnd) is the level being listed, and children pushed past levelEnd form the
    // next one. The walk ends when a level adds nothing.
    for (bool topLevel = true; levelBegin < levelEnd; topLevel = false) {
        for (size_t i = levelBegin; i < levelEnd; ++i) {
            if (cancel && cancel->isCancelled()) {
                // Setting levelEnd to the end makes the next levelBegin equal it, so the outer
                // loop stops too, and everything found so far is kept.
                levelEnd = all.size();
                break;
            }
            // A copy, since push_back below may reallocate `all` and leave a reference dangling.
            const QString folder = all[i].path;
            try {
                if (!IsFolder(folder)) {
                    // Starting entries stay; a sub-folder that has gone is dropped.
                    all[i].removed = !topLevel;
                    continue;
                }
                // A path this long is counted but stays in the result; only its listing is
                // skipped.
                if (folder.size() >= kMaxWalkedPathLength) {
                    counts.add(&SkippedEntries::tooLong, folder);
                    continue;
                }
                const DirectoryListing listing = reader.read(folder);
                // The size before this folder's children marks where to cut them off if the
                // listing turns out to have failed.
                const size_t foundBefore = all.size();
                for (const DirectoryEntry& entry : listing.entries) {
                    if (!entry.isFolder)
                        continue;
                    const QString found = folder + entry.name + kPathSeparator;
                    // The first test that fails decides the reason, so each left-out folder is
                    // counted once.
                    if (!entry.validText || !PathIsValidText(entry.name))
                        counts.add(&SkippedEntries::invalidNames, found);
                    else if (entry.name.size() >= kMaxWalkedPathLength)
                        counts.add(&SkippedEntries::tooLong, found);
                    else if (HasBadNameChars(entry.name))
                        counts.add(&SkippedEntries::badCharacters, found);
                    else
                        all.push_back({found});
                }
                // Entries are taken before the error is checked, so after any other failure the
                // children already read are kept.
                if (listing.error == 0)
                    continue;
                if (!isGoneOrDenied(listing.error))
                    throw ProgramError(listingErrorText(folder, listing.error));
                // Nothing of a folder that may not be read is taken.
                all.resize(foundBefore);
                all[i].removed = true;
                counts.add(&SkippedEntries::unreadable, folder);
            } catch (const ProgramError& error) {
                // The failure goes to the caller's report and the walk moves on to the next
                // folder.
                report(error.description());
            }
        }
        // Without recursion, only the starting folders' direct children are added; they are never
        // listed.
        if (!recurse && topLevel)
            break;
        levelBegin = levelEnd;
        levelEnd = all.size();
    }

    folders.clear();
    folders.reserve(static_cast<qsizetype>(all.size()));
    // Rebuilt in `all`'s breadth-first order, leaving out flagged entries.
    for (const Entry& entry : all) {
        if (!entry.removed)
            folders.append(entry.path);
    }
}
