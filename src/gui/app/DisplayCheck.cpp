// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DisplayCheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <cstdio>
#include <cstdlib>

namespace {

// Shared by the guard and the handler: the handler to restore, and the messages queued while the
// guard lives.
QtMessageHandler previousHandler = nullptr;
struct HeldMessage
{
    QtMsgType type;
    // The category is copied because the context's pointers are only valid during the handler
    // call.
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldBack;

void holdBack(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Non-fatal messages are only queued here; nothing is printed until the guard goes.
    if (type != QtFatalMsg) {
        heldBack.append({type, QByteArray(context.category), message});
        return;
    }
    // The first message Qt gave says why ("could not connect to display :1").
    const QString why = heldBack.isEmpty() ? message : heldBack.first().text;
    std::fprintf(stderr, "tollhaven: cannot open the display: %s\n",
                 why.simplified().toLocal8Bit().constData());
    std::fflush(stderr);
    // _Exit ends at once without running exit handlers, so Qt's abort after a fatal message never
    // comes and the status is 1.
    std::_Exit(1);
}

} // namespace

QString MissingDisplayText(const QProcessEnvironment& environment)
{
    // Any one of these with a non-empty value is enough to try; a variable that is set but empty
    // counts as unset.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!environment.value(QLatin1String(name)).isEmpty())
            return {};
    }
    return QCoreApplication::translate(
        "DisplayCheck", "tollhaven: no display to open the window on (neither DISPLAY nor "
                        "WAYLAND_DISPLAY is set); tollhaven-cli works without one\n");
}

DisplayStartGuard::DisplayStartGuard()
{
    previousHandler = qInstallMessageHandler(holdBack);
}

DisplayStartGuard::~DisplayStartGuard()
{
    qInstallMessageHandler(previousHandler);
    // The previous handler is restored first, so the replay reaches it in arrival order; only the
    // category survives, not the file, line or function.
    for (const HeldMessage& held : std::as_const(heldBack)) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldBack.clear();
}
