// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shell.h"

#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

void StartInOwnProcessGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void EndProcessGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    // Should the child not have made its group yet, it is ended by itself.
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}
