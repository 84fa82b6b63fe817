// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RandomWebVisit.h"

#include "platform/Platform.h"

#include <QUrl>

#include <cmath>

QString MakersWebAddress()
{
    return QStringLiteral(TOLLHAVEN_WEB_ADDRESS);
}

bool RandomWebVisit(Platform& platform, const QString& address)
{
    // The fraction is scaled to a whole number from 1 up; for example, a fraction of 0.065 gives
    // floor(6.5) + 1 = 7, the only number that opens the address.
    const int n = static_cast<int>(std::floor(platform.randomFraction() * 100.0)) + 1;
    if (n != 7 || address.isEmpty())
        return false;
    platform.openUrl(QUrl(address));
    return true;
}
