// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

// Small file and path routines shared by the windows and the engine.

// The separator the program joins paths with and shows in paths.
#ifdef Q_OS_WIN
inline constexpr QChar kPathSeparator = QLatin1Char('\\');
#else
inline constexpr QChar kPathSeparator = QLatin1Char('/');
#endif

// True when the path names an existing file or folder; false on any failure.
bool PathExists(const QString& path);

// Deletes a file, forcing it when a plain delete fails; never reports anything.
void RemoveFile(const QString& path);

// Deletes a file even when it is read-only. Throws ProgramError on failure.
void ForceDeleteFile(const QString& path);

// Creates or empties the file and writes the text as UTF-8 followed by the
// platform's line end. Throws ProgramError on failure.
void WriteTextFile(const QString& path, const QString& text);

// The part of the path after its last separator; empty when it ends with one.
QString FileNameOf(const QString& path);

// True when the path exists and is a folder; false on any failure.
bool IsFolder(const QString& path);

// Attribute bits of a file or folder.
enum FileAttribute : int {
    ReadOnlyAttribute = 1,
    HiddenAttribute = 2,
    SystemAttribute = 4,
    DirectoryAttribute = 16,
    ArchiveAttribute = 32,
    AliasAttribute = 1024,
};

// The attributes computed from the file's metadata: read-only when the owner
// cannot write it, hidden when its name starts with ".", directory, archive
// for every regular file, alias for a symbolic link; never system. -1 when the
// path cannot be examined.
int FileAttributes(const QString& path);

// True when the path names an existing regular file that can be opened.
// Opened without blocking, so that a named pipe cannot stall the caller.
bool FileIsPresent(const QString& path);

// Turns every doubled separator into one, scanning once from the left over
// pairs that do not overlap (three in a row become two). A path that starts
// with two or more separators is a network path: its head becomes exactly two.
QString CollapseBackslashes(const QString& path);

// Appends a separator unless the path already ends with one.
QString WithTrailingSeparator(const QString& folder);

// True when a file name's bytes survive the program's text form unchanged
// (QFile::encodeName(QFile::decodeName(name)) == name). A name that does not
// cannot be opened again once it has been turned into text.
bool NameRoundTrips(const QByteArray& encodedName);

// True unless the path holds text that did not decode: a path taken from a
// name that is not valid in the file-name encoding carries U+FFFD in its place
// and names no file.
bool PathIsValidText(const QString& path);
