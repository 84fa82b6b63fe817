// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTranslator;

// The program's texts in the user's language. English is the language of the
// source and needs no file; every other lies in the program folder's
// translations/ as tollhaven_<language>.qm.

// The folder of the translation files under a program folder.
QString TranslationsFolder(const QString& programFolder);

// The languages the environment asks the texts in, best first: those LANGUAGE
// lists, then that of the first set of LC_ALL, LC_MESSAGES and LANG
// ("de_DE.UTF-8" gives "de_DE"). None when that locale is C or POSIX, which
// outranks LANGUAGE as it does for the system's other programs; the list ends
// before English, the texts' own language.
QStringList MessageLanguages(const QProcessEnvironment& environment);

// While it lives, the application object (which must exist) speaks the first
// of `languages` that the program has a translation for, and so do the
// buttons of Qt's own dialogs.
class Translations
{
public:
    Translations(const QString& programFolder, const QStringList& languages);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

private:
    bool install(const QString& name, const QString& folder);

    std::vector<std::unique_ptr<QTranslator>> m_installed;
};
