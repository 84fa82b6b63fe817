// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <unistd.h>

// One window per user and display: the first start on a display listens on
// a local socket in the user's private temporary folder, and a later start on
// the same display hands its files to it and ends. Only starts of the same
// user are heard, and a start hands its files only to a window of the same
// user.

// What a window is found by: the display it shows on (WAYLAND_DISPLAY and
// DISPLAY) and the session's runtime folder (XDG_RUNTIME_DIR), so that a
// start on another display opens a window of its own there. Made of letters,
// digits, "-" and "_" only, and short: the display's name with anything else
// replaced, then a hash of all three, so that names made alike still differ.
QString InstanceKey(const QProcessEnvironment& environment);

class InstanceServer final : public QObject
{
    Q_OBJECT

public:
    // `folder`: the user's private folder (a PrivateFolder's path). `key`:
    // the display's InstanceKey. `owner`: the user whose starts are heard.
    InstanceServer(QString folder, QString key, uid_t owner = ::getuid());
    ~InstanceServer() override;
    Q_DISABLE_COPY_MOVE(InstanceServer)

    // Makes this process the one that listens, in two steps: the lock (which
    // needs no application object, so a later start can be told at once)
    // and the socket itself (which does). Each is false when another process
    // holds the lock (or the socket cannot be made); listen() takes the lock
    // first when lock() was not called.
    bool lock();
    bool listen();

signals:
    // A later start's files and folders, made absolute; empty when it named
    // none (the window is to come forward all the same).
    void pathsArrived(const QStringList& paths);

private:
    void accept();

    const QString m_folder;
    const QString m_key;
    const uid_t m_owner;
    QLocalServer m_server;
    int m_lock = -1;
};

// Hands `paths` (made absolute against the current folder) to the window
// that listens in `folder` under `key`, if it belongs to `owner`; true when
// that window took them. Every wait is bounded by `timeoutMs` in all.
bool HandToRunningInstance(const QString& folder, const QString& key, const QStringList& paths,
                           int timeoutMs, uid_t owner = ::getuid());
