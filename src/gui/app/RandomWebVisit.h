// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Platform;

// The maker's web address as the build sets it; empty by default.
QString MakersWebAddress();

// One start in a hundred opens the address in the desktop's browser; an empty
// address never opens anything. Returns whether it asked the desktop to open it.
bool RandomWebVisit(Platform& platform, const QString& address = MakersWebAddress());
