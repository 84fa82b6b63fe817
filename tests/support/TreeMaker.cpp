// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TreeMaker.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TreeMaker::TreeMaker() = default;

QString TreeMaker::make(std::initializer_list<const char*> paths, const QByteArray& content)
{
    QString last;
    for (const char* relative : paths) {
        last = path(QString::fromUtf8(relative));
        // The full path keeps the trailing slash of its relative path, so this check sees it. A
        // folder that cannot be made stops the test.
        if (last.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(last))
                qFatal("cannot make folder %s", qPrintable(last));
            continue;
        }
        // Folders above a file are made first; WriteFile then stops the test if the file cannot be
        // written.
        QDir().mkpath(QFileInfo(last).path());
        WriteFile(last, content);
    }
    // With an empty list the result is an empty string.
    return last;
}

QString TreeMaker::path(const QString& relative) const
{
    // An empty relative path gives the root folder itself, with no trailing slash.
    return relative.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + relative;
}
