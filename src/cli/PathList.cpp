// SPDX-License-Identifier: GPL-3.0-or-later
#include "PathList.h"

#include "platform/FileHelpers.h"

#include <QFile>

QList<PathArgument> PathsFromList(const QByteArray& list, bool nulSeparated)
{
    QList<PathArgument> paths;
    for (QByteArray name : list.split(nulSeparated ? '\0' : '\n')) {
        if (!nulSeparated && name.endsWith('\r'))
            name.chop(1);
        if (!name.isEmpty())
            paths.append({QFile::decodeName(name), NameRoundTrips(name)});
    }
    return paths;
}
