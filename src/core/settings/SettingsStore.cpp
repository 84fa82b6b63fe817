// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

#include <utility>

namespace SettingsStore {
namespace {

// Together with kOrganisation this picks the per-user INI file, and it also names the group that
// every key is read from and written to.
const QString kOrganisation = QStringLiteral("Brackwater");
const QString kSection = QStringLiteral("Tollhaven");

// This handler and the told flag below are function-local statics made on first use, so every read
// and write shares one pair.
std::function<void(const QString&)>& problemHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

// Set by the first problem and cleared only by SetProblemHandler, so later failures stay silent.
bool& problemTold()
{
    static bool told = false;
    return told;
}

// `what` is marked with QT_TRANSLATE_NOOP at the call site and translated here in the same
// context, so the marked text and this lookup match.
void tellProblem(const QSettings& store, const char* what)
{
    if (problemTold())
        return;
    problemTold() = true;
    const QString message
        = QCoreApplication::translate(
              "SettingsStore",
              "The settings file %1 could not be %2. Tollhaven goes on with its "
              "defaults and will not remember your choices until the file is mended "
              "or removed.")
              .arg(store.fileName(), QCoreApplication::translate("SettingsStore", what));
    // An empty handler, whether never set or reset with {}, sends the message to the warning log
    // instead.
    if (problemHandler())
        problemHandler()(message);
    else
        qWarning().noquote() << message;
}

} // namespace

void SetProblemHandler(std::function<void(const QString& message)> handler)
{
    problemHandler() = std::move(handler);
    // A new handler hears of a problem once, even if an earlier handler was already told.
    problemTold() = false;
}

QString ReadSetting(const QString& key, const QString& defaultValue)
{
    // Each call opens the file anew, so a read sees what the last write left.
    QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kSection);
    store.beginGroup(kSection);
    if (store.status() != QSettings::NoError) {
        tellProblem(store, QT_TRANSLATE_NOOP("SettingsStore", "read"));
        return defaultValue;
    }
    // Telling a missing key from a stored empty text: only the missing key gives the default.
    if (!store.contains(key))
        return defaultValue;
    return store.value(key).toString();
}

void WriteSetting(const QString& key, const QString& value)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kSection);
    store.beginGroup(kSection);
    store.setValue(key, value);
    // Writing now lets the status below report a failed write; otherwise the write would come
    // later, unchecked.
    store.sync();
    if (store.status() != QSettings::NoError)
        tellProblem(store, QT_TRANSLATE_NOOP("SettingsStore", "written"));
}

} // namespace SettingsStore
