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

// Sets each attribute on the open file `fd` (one it already has with the
// same value is left be, as a security label the system gave it). Throws
// ProgramError naming the first that cannot be set: a copy that lacks its
// original's access control list must not take the original's place.
void SetExtendedAttributes(int fd, const ExtendedAttributes& attributes, const QString& name);
