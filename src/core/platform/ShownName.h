// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A file name or path, from its bytes, as every report and list shows it, on
// the terminal and in the window alike: as text where the bytes are valid
// text, and each byte that is not written as "\xff", so that the user can
// tell which file it was. A name that is valid text comes back exactly as
// QFile::decodeName gives it.
QString ShownName(const QByteArray& encodedName);
