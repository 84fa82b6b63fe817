// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class DirectoryReader;
class JobList;
class Platform;
class QWidget;

// The key the sample list is stored with.
inline const QString kSampleListKey = QStringLiteral("vintrolk");

// A light cipher of a text's UTF-8 bytes (each 1 to 255) with a repeating
// key: every byte becomes the character whose code is the byte plus the key's
// byte, wrapped by 255 into 1 to 255. The key starts afresh at every call.
// Throws ProgramError when the key is empty.
QString EncodeText(const QString& text, const QString& key);

// Undoes EncodeText with the same key. A character above 255, which EncodeText
// never writes, counts as "?".
QString DecodeText(const QString& coded, const QString& key);

// The folder of the sample files beside the program.
QString SampleFolder(const QString& programFolder);

// Stores the full paths of the files now in the sample folder, joined with
// "|" and encoded, as the setting "Snapshot"; the empty text when there are
// none.
void CaptureSampleList(const DirectoryReader& reader, const QString& programFolder);

// True when a stored sample list (decoded) no longer fits this program: it
// names a file outside this program's sample folder (a list left by a copy
// of the program in another folder), or none of its files exists any more.
// The empty list is not stale: it says that there were no samples.
bool SampleListIsStale(const QString& list, const QString& programFolder);

// The stored sample list, decoded.
QString StoredSampleList();

// Captures the sample list again when the stored one is empty or stale.
void CaptureSampleListIfNeeded(const DirectoryReader& reader, const QString& programFolder);

// Appends the stored sample files that still exist and are not yet in the
// list, then offers to open the sample folder in the desktop. A stale stored
// list is captured again first. Without a sample folder it says so instead.
void LoadSampleFiles(const DirectoryReader& reader, JobList& jobs, Platform& platform,
                     QWidget* owner, const QString& programFolder);
