// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// The user's choices kept between runs as named texts, in the per-user INI
// file of organisation "Brackwater", section "Tollhaven". Every write reaches
// the file at once.
namespace SettingsStore {

// Every key the program reads or writes.
namespace Key {
inline const QString Combo1 = QStringLiteral("Combo1"); // "0" to "4", "5" for own settings
inline const QString Option1 = QStringLiteral("Option1");             // "True" or "False"
inline const QString Option2 = QStringLiteral("Option2");             // "True" or "False"
inline const QString Snapshot = QStringLiteral("Snapshot");           // the encoded sample list
inline const QString Extension = QStringLiteral("Extension");         // "pdf", "*", ...
inline const QString LastFolder = QStringLiteral("LastFolder");       // a folder path
inline const QString LastFolderDot = QStringLiteral("LastFolderDot"); // a folder path
inline const QString OutputFolder = QStringLiteral("Output Folder");  // ends with a separator
inline const QString Jobs = QStringLiteral("Jobs");                   // jobs at once, 1 or more
// The folder the file dialog last picked files in.
inline const QString LastFileFolder = QStringLiteral("LastFileFolder");
// The results window's naming: "0" saves x.pdf as x.pdf, "1" as x-reduced.pdf.
inline const QString OutputFilename = QStringLiteral("Output Filename");
// "Own settings…": the preset word it starts from, and its image settings
// in their stored text form ("colour=150;jpeg=75").
inline const QString OwnPreset = QStringLiteral("OwnPreset");
inline const QString OwnImages = QStringLiteral("OwnImages");
// "Fit under … MB": whether each result should fit ("True" or "False"), and
// under how many megabytes ("10", "2.5").
inline const QString Check1 = QStringLiteral("Check1");
inline const QString SpinBox1 = QStringLiteral("SpinBox1");
} // namespace Key

// The text form of a truth value in the store.
inline QString TruthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The stored text of the key, or the default when the key does not exist or
// the file cannot be read. An existing key with an empty value gives the
// empty text.
QString ReadSetting(const QString& key, const QString& defaultValue = QString());

// Stores the text under the key.
void WriteSetting(const QString& key, const QString& value);

// Told, once, the first time the settings file cannot be read or written; the
// program goes on with defaults and does not keep its choices. Setting a
// handler starts a new "once".
void SetProblemHandler(std::function<void(const QString& message)> handler);

} // namespace SettingsStore
