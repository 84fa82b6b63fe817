// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A file's extended attributes (its access control list among them, as
// system.posix_acl_access), to carry over to the file that replaces it.
using ExtendedAttributes = QList<QPair<QByteArray, QByteArray>>;

// The attributes of the file the path names (links followed); none when the
// file system keeps none. Throws ProgramError when they cannot be read.
ExtendedAttributes ReadExtendedAttributes(const QString& path);

// Sets each attribute on the file; the names of those that could not be set,
// with the reason, for the user.
QStringList WriteExtendedAttributes(const QString& path, const ExtendedAttributes& attributes);
