// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/DocumentReasons.h"

#include <QCoreApplication>

QString SignedReason()
{
    return QCoreApplication::translate("DocumentReasons",
                                       "signed: reducing would invalidate the signature");
}

QString TextChangedReason()
{
    return QCoreApplication::translate(
        "DocumentReasons",
        "Ghostscript's output would have changed the text that can be searched and copied");
}

QString BlackInGhostscriptReason(int page)
{
    return QCoreApplication::translate(
               "DocumentReasons",
               "Ghostscript's output would show page %1 black: a transparency group "
               "there paints with the colour it inherits, which Ghostscript takes "
               "for black")
        .arg(page + 1);
}
