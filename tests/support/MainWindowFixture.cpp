// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MainWindowFixture.h"

#include "joblist/JobList.h"

#include <QPushButton>
#include <QSettings>

MainWindowFixture::MainWindowFixture(const QString& programFolder)
    : form(std::make_unique<Form1>(platform,
                                   programFolder.isEmpty() ? folder.path() : programFolder))
{
}

void MainWindowFixture::click(const char* button) const
{
    control<QPushButton>(button)->click();
}

QString MainWindowFixture::stored(const QString& key) const
{
    return QSettings(settings.filePath(), QSettings::IniFormat)
        .value(QStringLiteral("Tollhaven/") + key)
        .toString();
}

QStringList MainWindowFixture::rows() const
{
    QStringList texts;
    for (int i = 1; i <= form->jobList().JobCount(); ++i)
        texts << form->jobList().JobText(i);
    return texts;
}
