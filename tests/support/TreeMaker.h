// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder tree in a temporary folder, made from relative paths: a path that
// ends with "/" is a folder, anything else a file.
class TreeMaker final
{
public:
    TreeMaker();
    Q_DISABLE_COPY_MOVE(TreeMaker)

    // Makes each path and any folders above it; returns the full path of the last.
    QString make(std::initializer_list<const char*> paths, const QByteArray& content = "%PDF-1.4");
    QString path(const QString& relative = QString()) const;

private:
    QTemporaryDir m_dir;
};
