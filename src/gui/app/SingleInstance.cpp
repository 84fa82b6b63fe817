// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>

namespace {

// The message is each path's bytes followed by a NUL, then one more NUL; the
// window answers one byte when it took them.
constexpr char kTaken = 'T';
// "Open With" on a large selection stays far below this; a message past it is
// not from a start of ours.
constexpr qsizetype kMaxMessage = 64 * 1024 * 1024;
constexpr int kClientLimitMs = 10000;

QString socketPath(const QString& folder)
{
    return folder + QStringLiteral("/window.socket");
}

bool peerIs(const QLocalSocket& socket, uid_t owner)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && size == sizeof peer && peer.uid == owner;
}

QByteArray encodePaths(const QStringList& paths)
{
    QByteArray message;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        message += QFile::encodeName(QDir::current().absoluteFilePath(path));
        message += '\0';
    }
    message += '\0';
    return message;
}

// The paths of a whole message, or nothing while it is still coming.
std::optional<QStringList> decodePaths(const QByteArray& message)
{
    QStringList paths;
    qsizetype start = 0;
    while (start < message.size()) {
        const qsizetype end = message.indexOf('\0', start);
        if (end < 0)
            return std::nullopt;
        if (end == start)
            return paths;
        paths.append(QFile::decodeName(message.mid(start, end - start)));
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

InstanceServer::InstanceServer(QString folder, uid_t owner)
    : m_folder(std::move(folder))
    , m_owner(owner)
{
    // The private folder is the user's alone (0700), and each peer is
    // checked, so the socket needs no access rules of its own.
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer()
{
    if (m_server.isListening())
        m_server.close();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool InstanceServer::listen()
{
    // The lock says who listens, so two starts at once never both take the
    // socket's name.
    const QByteArray lockPath = QFile::encodeName(m_folder + QStringLiteral("/window.lock"));
    m_lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0)
        return false;
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        return false;
    }
    // What is there is left by a window that ended without removing it.
    QLocalServer::removeServer(socketPath(m_folder));
    return m_server.listen(socketPath(m_folder));
}

void InstanceServer::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIs(*socket, m_owner)) {
            socket->abort();
            continue;
        }
        // A start that says nothing is not waited for long.
        QTimer::singleShot(kClientLimitMs, socket, &QLocalSocket::abort);
        auto message = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, message] {
            *message += socket->readAll();
            if (message->size() > kMaxMessage) {
                socket->abort();
                return;
            }
            const std::optional<QStringList> paths = decodePaths(*message);
            if (!paths)
                return;
            socket->write(&kTaken, 1);
            socket->flush();
            socket->disconnectFromServer();
            emit pathsArrived(*paths);
        });
    }
}

bool HandToRunningInstance(const QString& folder, const QStringList& paths, int timeoutMs,
                           uid_t owner)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The window takes its lock a moment before it listens.
    for (;;) {
        socket.connectToServer(socketPath(folder));
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    if (!peerIs(socket, owner))
        return false;
    socket.write(encodePaths(paths));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kTaken;
}
