// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/BatchScript.h"

QString PresetWord(const QString& shownMethod)
{
    return shownMethod.toLower();
}

QString BatchScriptText(const QString& presetWord)
{
    return QStringLiteral("./gs  -sDEVICE=pdfwrite -dNOPAUSE -dBATCH -dPDFSETTINGS=/") + presetWord
           + QStringLiteral(" -sOutputFile=reduced.pdf current.pdf || rm -f reduced.pdf\n"
                            "rm -f current.pdf");
}

QString BatchScriptName()
{
    return QStringLiteral("pdfreduced.sh");
}
