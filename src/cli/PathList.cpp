// SPDX-License-Identifier: GPL-3.0-or-later
#include "PathList.h"

#include "platform/FileHelpers.h"
#include "platform/ShownName.h"

#include <QCoreApplication>
#include <QFile>

QList<PathArgument> PathsFromList(const QByteArray& list, bool nulSeparated)
{
    QList<PathArgument> paths;
    // A list that ends with its separator leaves an empty last piece, and blank lines leave empty
    // pieces too; all of them are dropped below.
    for (QByteArray name : list.split(nulSeparated ? '\0' : '\n')) {
        // Only in line mode: a list with CRLF ends loses the "\r". With NUL separators a trailing
        // carriage return is part of the name.
        if (!nulSeparated && name.endsWith('\r'))
            name.chop(1);
        if (!name.isEmpty())
            paths.append({ShownName(name), NameRoundTrips(name)});
    }
    return paths;
}

QByteArray ReadPathList(const QString& file, QString& error)
{
    QFile list(file);
    // "-" reads standard input; DontCloseHandle leaves stdin open when `list` goes away.
    const bool opened = file == QLatin1String("-")
                            ? list.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
                            : list.open(QIODevice::ReadOnly);
    if (!opened) {
        error = QCoreApplication::translate("PathList", "cannot read the list %1: %2")
                    .arg(file, list.errorString());
        return {};
    }
    const QByteArray bytes = list.readAll();
    // On a read error the bytes read so far are still returned, with `error` set, so an empty
    // result alone does not tell a failure from an empty list.
    if (list.error() != QFileDevice::NoError)
        error = QCoreApplication::translate("PathList", "cannot read the list %1: %2")
                    .arg(file, list.errorString());
    return bytes;
}
