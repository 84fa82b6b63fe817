// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Writes the bytes to the file, replacing it, and gives it the permissions
// when any are named; a test cannot go on when that fails. Returns the path.
QString WriteFile(const QString& path, const QByteArray& content,
                  QFileDevice::Permissions permissions = {});

// The file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// True while the process with this id exists and has not ended (a zombie
// has ended).
bool ProcessAlive(const QString& pid);

// A user other than the one running the tests ("nobody", else one made with
// useradd, which needs the superuser); uid_t(-1) when there is none.
uid_t OtherUser();

// The ids of the running processes whose working folder lies in `folder`:
// how a test finds a confined child that cannot leave notes outside its own
// folder.
QStringList ProcessesIn(const QString& folder);

// The ids of the running processes that run `program`, wherever they work.
QStringList ProcessesRunning(const QString& program);

// Every file below the folder, by path relative to it.
QStringList FilesBelow(const QString& folder);
