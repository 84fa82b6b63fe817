// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/BatchScript.h"

#include "reduce/CompressionPreset.h"

QString PresetWord(const QString& shownMethod)
{
    // "Default" gives "default", "Prepress" gives "prepress".
    return shownMethod.toLower();
}

QString BatchScriptText(const QString& presetWord)
{
    // `|| rm -f` runs only when Ghostscript exits non-zero; the second line runs in every case.
    return QStringLiteral("./gs  -sDEVICE=pdfwrite -dNOPAUSE -dBATCH -dPDFSETTINGS=/") + presetWord
           + QStringLiteral(" -sOutputFile=reduced.pdf current.pdf || rm -f reduced.pdf\n"
                            "rm -f current.pdf");
}

QString BatchScriptName()
{
    return QStringLiteral("pdfreduced.sh");
}

bool IsPresetWord(const QString& word)
{
    // Compares with each lower-cased name, case and all: "ebook" is a preset word, "eBook" is not.
    for (const QString& name : CompressionPresetNames()) {
        if (word == PresetWord(name))
            return true;
    }
    return false;
}

QStringList GhostscriptArguments(const QString& presetWord, const ImageSettings& images)
{
    // The order is the fixed words, the preset, the image settings, the output file, then the
    // input words, which ImageSettingsInputWords builds around current.pdf.
    return QStringList{QStringLiteral("-dSAFER"),
                       QStringLiteral("-dAutoRotatePages=/None"),
                       QStringLiteral("-dShowAnnots=false"),
                       QStringLiteral("-sDEVICE=pdfwrite"),
                       QStringLiteral("-dNOPAUSE"),
                       QStringLiteral("-dBATCH"),
                       QStringLiteral("-dPDFSETTINGS=/") + presetWord}
           + ImageSettingsWords(images) + QStringList{QStringLiteral("-sOutputFile=reduced.pdf")}
           + ImageSettingsInputWords(images, QStringLiteral("current.pdf"));
}
