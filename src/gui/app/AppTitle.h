// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The product name, the window caption of both windows.
inline const QString kProductName = QStringLiteral("Tollhaven");

// The title rule: cut the name before its last space, at least once, until it
// is 40 characters or shorter. A name without a space cannot be cut and is the
// title unchanged; a name that runs out of spaces keeps what is left.
QString TitleFromProductName(const QString& productName);

// Makes the title of the product name the application title.
void SetAppTitle();

// The title of every message box that names no title of its own.
QString AppTitle();
