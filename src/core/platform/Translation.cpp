// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QString TranslationsFolder(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("translations"));
}

QStringList MessageLanguages(const QProcessEnvironment& environment)
{
    QString locale;
    // The first of the three that is set and not empty wins.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QLatin1String(name));
        if (!locale.isEmpty())
            break;
    }
    // "de_DE.UTF-8@euro" gives "de_DE".
    const QString localeLanguage
        = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    // A C or POSIX locale gives no languages even when LANGUAGE is set.
    if (localeLanguage == QLatin1String("C") || localeLanguage == QLatin1String("POSIX"))
        return {};
    QStringList asked
        = environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!localeLanguage.isEmpty())
        asked << localeLanguage;
    QStringList languages;
    for (const QString& language : std::as_const(asked)) {
        // The list stops at the first English or C entry: LANGUAGE "fr:en:de" gives only "fr".
        if (language == QLatin1String("C") || language == QLatin1String("POSIX")
            || language == QLatin1String("en") || language.startsWith(QLatin1String("en_")))
            break;
        languages << language;
    }
    return languages;
}

Translations::Translations(const QString& programFolder, const QStringList& languages)
{
    for (const QString& language : languages) {
        // "de_DE" finds tollhaven_de_DE.qm or else tollhaven_de.qm.
        if (install(QStringLiteral("tollhaven_") + language, TranslationsFolder(programFolder))) {
            // Qt's own translation is installed only for the language whose program translation
            // was found, and the search ends there.
            install(QStringLiteral("qtbase_") + language,
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
            return;
        }
    }
}

Translations::~Translations()
{
    // Removed from the application before the vector destroys the translators.
    for (const std::unique_ptr<QTranslator>& translator : m_installed)
        QCoreApplication::removeTranslator(translator.get());
}

bool Translations::install(const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    // A translator that loads but cannot be installed is dropped.
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator.get()))
        return false;
    m_installed.push_back(std::move(translator));
    return true;
}
