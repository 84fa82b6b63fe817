// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QProcess;

// Child processes that read a user's document run in a process group of
// their own, so that everything they start can be ended with them.

// Makes the process, once started, the leader of a process group of its own,
// so that everything it starts can be ended with it.
void StartInOwnProcessGroup(QProcess& process);

// Sends SIGKILL to the process group of a process started with
// StartInOwnProcessGroup. Does not wait: QProcess::finished follows.
void EndProcessGroup(QProcess& process);
