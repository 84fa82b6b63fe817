// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Tells the person at the desktop how a run went, for a run started from the
// file manager, where no terminal shows the summary. Through `notify-send`
// where it is installed, else through the desktop's notification service on
// the session bus; false when neither is there. Never waits for long: a
// desktop that does not answer costs at most a second.
bool SendDesktopNotice(const QString& title, const QString& text);
