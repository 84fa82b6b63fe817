// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

namespace {

// How long, in milliseconds, the call waits for the notification service's answer; a service that
// does not answer makes it fail after a second.
constexpr int kBusTimeoutMs = 1000;

} // namespace

bool SendDesktopNotice(const QString& title, const QString& text)
{
    const QString notifySend = QStandardPaths::findExecutable(QStringLiteral("notify-send"));
    // Here true means only that notify-send started, not that a notice was shown, since a detached
    // process is not waited for.
    if (!notifySend.isEmpty()) {
        // The texts are arguments of their own after "--": a file's name
        // that starts with a dash is never read as an option.
        return QProcess::startDetached(notifySend, {QStringLiteral("--app-name=Tollhaven"),
                                                    QStringLiteral("--icon=tollhaven"),
                                                    QStringLiteral("--"), title, text});
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The Notify arguments in order: application name, id 0 for a new notice rather than one
    // replaced, icon, summary, body, no actions, no hints, and -1 for the service's default
    // expiry.
    notify << QStringLiteral("Tollhaven") << 0u << QStringLiteral("tollhaven") << title << text
           << QStringList() << QVariantMap() << -1;
    // An error reply or a timeout gives false.
    return bus.call(notify, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}
