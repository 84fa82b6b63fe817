// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The user's choices kept between runs as named texts, in the per-user INI
// file of organisation "Brackwater", section "Tollhaven". Every write reaches
// the file at once.
namespace SettingsStore {

// The stored text of the key, or the default when the key does not exist.
// An existing key with an empty value gives the empty text.
QString ReadSetting(const QString& key, const QString& defaultValue = QString());

// Stores the text under the key. Throws ProgramError when the store cannot be
// written.
void WriteSetting(const QString& key, const QString& value);

} // namespace SettingsStore
