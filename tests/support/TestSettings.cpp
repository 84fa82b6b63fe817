// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSettings.h"

#include <QSettings>

TestSettings::TestSettings()
{
    // From now on, INI settings at user scope are placed under this folder, which is why filePath
    // names a file inside it.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

QString TestSettings::filePath() const
{
    return m_dir.filePath(QStringLiteral("Brackwater/Tollhaven.ini"));
}

void TestSettings::preset(const QString& key, const QString& value)
{
    QSettings file(filePath(), QSettings::IniFormat);
    // The key goes under the Tollhaven group. The QSettings object writes the value to the file
    // when it is destroyed at the end of this call.
    file.setValue(QStringLiteral("Tollhaven/") + key, value);
}

QString TestSettings::stored(const QString& key) const
{
    // A missing key gives an invalid value, which converts to an empty string.
    return QSettings(filePath(), QSettings::IniFormat)
        .value(QStringLiteral("Tollhaven/") + key)
        .toString();
}
