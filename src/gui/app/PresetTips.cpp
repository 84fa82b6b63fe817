// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PresetTips.h"

#include <QCoreApplication>

// Compares the shown name exactly, case included, against each known preset; any other name falls
// through to an empty tip.
QString PresetTip(const QString& shownName)
{
    // The preset names are compared untranslated, so a translated name shown in the list gets no
    // tip here.
    if (shownName == QLatin1String("Default"))
        return QCoreApplication::translate(
            "PresetTips", "Keeps most images as they are: the document looks the same and "
                          "often shrinks least.");
    if (shownName == QLatin1String("Screen"))
        return QCoreApplication::translate(
            "PresetTips", "Brings images down to 72 dpi: the smallest files, for reading on "
                          "screen and sending by e-mail.");
    if (shownName == QLatin1String("eBook"))
        return QCoreApplication::translate(
            "PresetTips", "Brings images down to 150 dpi: small files that read well on "
                          "screen and print acceptably.");
    if (shownName == QLatin1String("Printer"))
        return QCoreApplication::translate(
            "PresetTips", "Brings images down to 300 dpi: for printing on an office "
                          "printer.");
    if (shownName == QLatin1String("Prepress"))
        return QCoreApplication::translate(
            "PresetTips", "Brings images down to 300 dpi and keeps their colour as it is: "
                          "for professional print; the largest files.");
    // Compared against the translated entry, the same text the list shows, unlike the fixed preset
    // names above.
    if (shownName == OwnSettingsEntry())
        return QCoreApplication::translate(
            "PresetTips", "Your own image resolutions, JPEG quality and grey, on top of a "
                          "preset: chosen when you pick this entry.");
    return QString();
}

QString OwnSettingsEntry()
{
    // The trailing character is a single ellipsis, so a name typed with three dots does not match
    // this entry in PresetTip.
    return QCoreApplication::translate("PresetTips", "Own settings\u2026");
}
