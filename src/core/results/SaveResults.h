// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ExtendedAttributes.h"

#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <optional>

class CancelToken;
class QIODevice;

// Saving reduced files: the names they get, the output folder, and the copy
// that puts each one in place. Nothing here asks a person anything, so the
// results window and the command line share it; failures come back as
// ProgramError with a description a person can read.

// What the second naming choice puts before the extension.
inline const QString kReducedSuffix = QStringLiteral("-reduced");

// The longest file name, in bytes, that Linux file systems take.
inline constexpr int kMaxNameBytes = 255;

// The name a reduced file is saved under: the input's file name with the
// suffix before its extension ("a.b.pdf" with "-reduced" gives
// "a.b-reduced.pdf", "notes." gives "notes-reduced.", a name without a dot
// gets the suffix at its end). A copy number above 1 adds " (2)", " (3)", ...
// in the same place. A name that would pass kMaxNameBytes is cut short before
// its extension, by whole characters.
QString MakeOutputName(const QString& inputFileName, const QString& suffix = QString(),
                       int copy = 1);

// The output names of inputs saved together into one folder, in job order:
// each one MakeOutputName's, except that an input whose name an earlier one
// already got is numbered (" (2)", then " (3)", ...) with a number that no
// other input gets on its own. Names that differ only in letter case count as
// the same, since the folder may be on a file system that does not tell them
// apart.
QStringList DistinctOutputNames(const QStringList& inputFileNames, const QString& suffix);

// True when anything is at the path: a file, a folder, or a link, even one
// that leads nowhere.
bool DestinationExists(const QString& path);

// Where results go when the user has chosen nothing: the desktop folder, else
// the documents folder, else the home folder, whichever exists first;
// followed by a separator.
QString DefaultOutputFolder();

// Makes the folder and any missing folders above it, with the modes the
// umask gives. Throws ProgramError with the reason when it cannot.
void CreateOutputFolder(const QString& folder);

// What a copy carries over from its input besides the bytes.
struct CopyExtras
{
    std::optional<timespec> modified; // the modification time it gets
    ExtendedAttributes attributes;    // an access control list among them
    // Called once the copy is whole, just before it takes the destination's
    // place; a ProgramError it throws leaves the destination as it was.
    std::function<void()> beforePlacing;
};

// What SaveCopy does with a file that is already at the destination.
enum class ExistingFile { Replace, Keep };

enum class SaveOutcome {
    Written,  // a new file
    Replaced, // a file that was there is now the result
    LeftAlone // ExistingFile::Keep found a file there; nothing was written
};

// A folder that results are saved into and below, held open: every folder
// and file below it is reached through descriptors, never by the text of a
// path, so that a link someone put anywhere below it cannot lead a save
// elsewhere.
class OutputRoot final
{
public:
    // Opens the folder as the user named it (links in its own path are the
    // user's choice). Throws ProgramError when it cannot be opened.
    explicit OutputRoot(const QString& folder);
    ~OutputRoot();
    Q_DISABLE_COPY_MOVE(OutputRoot)

    const QString& folder() const { return m_folder; }

    // Copies the source to `relative` below the folder ("name.pdf",
    // "sub/deeper/name.pdf"), so that the destination is at every moment
    // either what it was or the whole copy:
    // - Folders on the way are made as needed, with the modes the umask gives.
    //   One that is a symbolic link is followed only under the link rule
    //   below, and only to a folder of the user's own.
    // - The copy is written unnamed (O_TMPFILE) where the file system allows,
    //   else under a short hidden name (".tollhaven-" and six characters), with
    //   every read and write checked, flushed to disk and only then put in
    //   place, so that a process killed meanwhile leaves nothing. Any failure
    //   leaves the destination untouched. Hidden names of the user's that an
    //   earlier save left and that are old are removed, once per folder.
    // - A new file gets `newFileMode` less the umask (NewFileModeFor gives an
    //   input's, as cp does). A replaced file of the user's own gives the
    //   result its mode and group; any other file gives nothing: the result is
    //   the user's, with the input's mode, as a new file would be.
    // - A destination that is a symbolic link is written through to the file
    //   it points to, but only if the link is the user's own, in a folder of
    //   the user's (or root's) that no one else may write, and leads to a
    //   regular file of the user's own; any other link is left alone. A
    //   folder, a device or a file its owner may not write is refused too.
    // - With ExistingFile::Keep, a file at the destination is left as it is,
    //   also one that appears while the copy is written.
    // - `extras` are set on the copy before it is put in place, so that it is
    //   never seen without them.
    // Throws ProgramError when the source cannot be read, the destination
    // cannot be written, or it is refused. A cancelled token ends the copy
    // between two blocks, as a failure.
    SaveOutcome save(QIODevice& source, const QString& sourceName, const QString& relative,
                     ExistingFile existing, int newFileMode, const CancelToken* cancel = nullptr,
                     const CopyExtras* extras = nullptr);
    // The same from a file, read by its path.
    SaveOutcome save(const QString& source, const QString& relative, ExistingFile existing,
                     int newFileMode, const CancelToken* cancel = nullptr,
                     const CopyExtras* extras = nullptr);

private:
    QString m_folder;
    int m_fd = -1;
    QSet<QPair<quint64, quint64>> m_swept; // folders already rid of old hidden copies
};

// A hidden copy left by an earlier save is removed once it is this old.
inline constexpr int kLeftoverAgeSeconds = 3600;

// OutputRoot::save into the destination's own folder.
SaveOutcome SaveCopy(const QString& source, const QString& destination,
                     ExistingFile existing = ExistingFile::Replace, int newFileMode = 0666,
                     const CancelToken* cancel = nullptr, const CopyExtras* extras = nullptr);

// The same, from a device open for reading; a sequential device is read to
// its end, any other must give exactly its size.
SaveOutcome SaveCopy(QIODevice& source, const QString& destination, ExistingFile existing,
                     int newFileMode = 0666);

// The permission bits of the input (0666 when it cannot be looked at), for
// the output saved from it.
int NewFileModeFor(const QString& input);
