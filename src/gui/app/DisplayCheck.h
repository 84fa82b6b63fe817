// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>

// The one line the window program prints when it has no display to open on
// (neither DISPLAY nor WAYLAND_DISPLAY set, and no platform chosen with
// QT_QPA_PLATFORM); empty when it may try. The program's own command line
// takes no Qt options, so -platform cannot choose one.
QString MissingDisplayText(const QProcessEnvironment& environment);

// While it lives, Qt's messages are held back, and a failure to open the
// display (which Qt makes fatal) prints one line and ends the program with
// status 1 instead of aborting. The messages held back are passed on when it
// goes.
class DisplayStartGuard final
{
public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    Q_DISABLE_COPY_MOVE(DisplayStartGuard)
};
