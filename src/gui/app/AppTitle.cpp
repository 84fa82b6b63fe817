// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppTitle.h"

namespace {

// Holds the full product name until SetAppTitle runs.
QString& applicationTitle()
{
    static QString title = kProductName;
    return title;
}

} // namespace

QString TitleFromProductName(const QString& productName)
{
    QString title = productName;
    // The do-while always cuts at least once, so "a b" becomes "a" even though it is short.
    do {
        const int lastSpace = title.lastIndexOf(QLatin1Char(' '));
        if (lastSpace < 0)
            break;
        title.truncate(lastSpace);
    } while (title.size() > 40);
    return title;
}

void SetAppTitle()
{
    applicationTitle() = TitleFromProductName(kProductName);
}

QString AppTitle()
{
    return applicationTitle();
}
