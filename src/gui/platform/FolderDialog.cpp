// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderDialog.h"

#include "platform/Platform.h"

#include <QDir>

QString ChosenFolderPath(const QString& dialogResult)
{
    // A cancelled dialog's empty answer is passed on as it is.
    if (dialogResult.isEmpty())
        return QString();
    // cleanPath drops a trailing separator and "." parts; native separators follow, backslashes on
    // Windows.
    return QDir::toNativeSeparators(QDir::cleanPath(dialogResult));
}

QString BrowseForFolder(Platform& platform, QWidget* owner, const QString& title,
                        const QString& startFolder)
{
    return ChosenFolderPath(platform.chooseFolder(owner, title, startFolder));
}
