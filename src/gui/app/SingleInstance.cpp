// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

// The message is each path's bytes followed by a NUL, then one more NUL; the
// window answers one byte when it took them.
constexpr char kTaken = 'T';
// "Open With" on a large selection stays far below this; a message past it is
// not from a start of ours.
constexpr qsizetype kMaxMessage = 64 * 1024 * 1024;
constexpr int kClientLimitMs = 10000;

// The display's name keeps this much of its end, so that the key and the
// socket's path stay short.
constexpr qsizetype kShownDisplay = 16;

QString socketPath(const QString& folder, const QString& key)
{
    return folder + QStringLiteral("/window-") + key + QStringLiteral(".socket");
}

bool peerIs(int socket, uid_t owner)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
           && peer.uid == owner;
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

QString InstanceKey(const QProcessEnvironment& environment)
{
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString wayland = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    const QString x11 = environment.value(QStringLiteral("DISPLAY"));
    // Anything outside the few safe characters could lead the socket's path
    // elsewhere ("/", "..") or make it unreadable.
    QString shown;
    for (const QChar c : (wayland.isEmpty() ? x11 : wayland).right(kShownDisplay)) {
        const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                          || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                          || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                          || c == QLatin1Char('-');
        shown += safe ? c : QLatin1Char('_');
    }
    QByteArray session;
    for (const QString& value : {runtime, wayland, x11})
        session += value.toUtf8() + '\0';
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(session, QCryptographicHash::Sha256).toHex().left(16));
    return shown.isEmpty() ? hash : shown + QLatin1Char('_') + hash;
}

InstanceServer::InstanceServer(QString folder, QString key, uid_t owner)
    : m_folder(std::move(folder))
    , m_key(std::move(key))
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

bool InstanceServer::lock()
{
    // The lock says who listens, so two starts at once never both take the
    // socket's name.
    const QByteArray lockPath = QFile::encodeName(m_folder + QStringLiteral("/window-") + m_key
                                                  + QStringLiteral(".lock"));
    m_lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0)
        return false;
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        return false;
    }
    return true;
}

bool InstanceServer::listen()
{
    if (m_lock < 0 && !lock())
        return false;
    // What is there is left by a window that ended without removing it.
    QLocalServer::removeServer(socketPath(m_folder, m_key));
    return m_server.listen(socketPath(m_folder, m_key));
}

void InstanceServer::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIs(int(socket->socketDescriptor()), m_owner)) {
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

bool HandToRunningInstance(const QString& folder, const QString& key, const QStringList& paths,
                           int timeoutMs, uid_t owner)
{
    // Plain sockets: this runs before the application object exists.
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray path = QFile::encodeName(socketPath(folder, key));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    // The window takes its lock a moment before it listens.
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if ((errno != ENOENT && errno != ECONNREFUSED) || deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    if (!peerIs(fd, owner))
        return false;
    // Waits until the socket is ready for `events`, within the deadline.
    const auto ready = [&](short events) {
        pollfd entry{fd, events, 0};
        int result;
        do {
            result = ::poll(&entry, 1, int(deadline.remainingTime()));
        } while (result < 0 && errno == EINTR);
        return result > 0;
    };
    const QByteArray message = encodePaths(paths);
    for (qsizetype sent = 0; sent < message.size();) {
        if (!ready(POLLOUT))
            return false;
        const ssize_t wrote = ::send(fd, message.constData() + sent, size_t(message.size() - sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        sent += std::max<ssize_t>(wrote, 0);
    }
    char answer = 0;
    return ready(POLLIN) && ::recv(fd, &answer, 1, 0) == 1 && answer == kTaken;
}
