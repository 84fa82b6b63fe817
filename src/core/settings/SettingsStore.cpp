// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"

#include "platform/ProgramError.h"

#include <QSettings>

namespace SettingsStore {
namespace {

const QString kOrganisation = QStringLiteral("Brackwater");
const QString kSection = QStringLiteral("Tollhaven");

} // namespace

QString ReadSetting(const QString& key, const QString& defaultValue)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kSection);
    store.beginGroup(kSection);
    if (!store.contains(key))
        return defaultValue;
    return store.value(key).toString();
}

void WriteSetting(const QString& key, const QString& value)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kSection);
    store.beginGroup(kSection);
    store.setValue(key, value);
    store.sync();
    if (store.status() != QSettings::NoError)
        throw ProgramError(
            QStringLiteral("The settings file %1 could not be written.").arg(store.fileName()));
}

} // namespace SettingsStore
