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

// `page` counts from 0, and the text counts from 1: page 0 reads "page 1".
QString BlackInGhostscriptReason(int page)
{
    return QCoreApplication::translate(
               "DocumentReasons",
               "Ghostscript's output would show page %1 black: a transparency group "
               "there paints with the colour it inherits, which Ghostscript takes "
               "for black")
        .arg(page + 1);
}

QString NotCheckedReason(const QString& helperBroken)
{
    // `helperBroken` follows the translated prefix exactly as it is given.
    return QCoreApplication::translate("DocumentReasons", "could not be checked: ") + helperBroken;
}

QString InputCheckFailure(const HelperProtocol::Answer& check, const QString& helperBroken)
{
    // A password or an unreadable file keeps the helper's own reason. Any other failure gives the
    // generic reading failure when `helperBroken` is empty, else says it could not be checked.
    if (check.failure == HelperProtocol::Failure::NeedsPassword
        || check.failure == HelperProtocol::Failure::Unreadable)
        return check.reason;
    return helperBroken.isEmpty() ? QCoreApplication::translate(
               "DocumentReasons", "could not be read: its structure made the reader fail")
                                  : NotCheckedReason(helperBroken);
}
