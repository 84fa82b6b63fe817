// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QProcess;

#include <chrono>
#include <functional>
#include <optional>

// Starting a file through the shell and waiting for it. On Linux the file is
// a shell script run by /bin/sh in a process group of its own, so that the
// whole job can be ended when it runs past its bound.

// What a failed start leaves for its caller.
struct ShellError
{
    int number = 0;
    QString source;
    QString description;
};

// Window show styles the program asks for.
inline constexpr int kShowHidden = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimised = 6;

// The error a shell result code of 0 to 32 stands for.
ShellError ShellErrorFor(int resultCode);

// The show style a start really uses: hidden for any ".EXE" file; normal when
// neither parameters nor a folder are given.
int EffectiveShowStyle(const QString& file, int showStyle, const QString& parameters,
                       const QString& directory);

// The show style of ShellAndWait: minimised unless 0 to 6 is given.
int WaitShowStyle(std::optional<int> showStyle);

// What ShellAndWait returns for a start that failed with this error number:
// the number + 0x80040000 as a signed 32-bit value, or 0 when that does not fit.
int FailedStartCode(int errorNumber);

// The shell result code for a start that cannot happen: 2 when the file is
// missing, 3 when the folder is, 5 when the file may not be read, else 0.
int StartFailureResult(bool fileExists, bool folderExists, bool fileReadable);

// The result code of a start that worked; anything above 32 is success.
inline constexpr int kShellStarted = 42;

// Starts `file` (quotes around it are allowed), a shell script, with the verb
// "open" in `directory` as a child process of our own. Returns a result code
// above 32 when it started; otherwise 0 to 32 (missing file 2, missing folder
// 3, no permission 5, anything else 0), with the error record in `error`.
int GShell(QProcess& process, const QString& file, int showStyle, const QString& parameters,
           const QString& directory, const QString& verb, ShellError* error);

// Starts `file` through GShell and waits for it while the event loop keeps
// running, returning as soon as it ends: its exit code, FailedStartCode of
// the error when it could not start, ShellAndWaitCrashed when a signal ended
// it, or ShellAndWaitTimedOut when it ran past `bound` or stopRequested
// answered true (its whole process group is then ended).
inline constexpr int ShellAndWaitTimedOut = -1;
inline constexpr int ShellAndWaitCrashed = -2;
int ShellAndWait(const QString& file, std::optional<int> showStyle, const QString& directory,
                 std::chrono::milliseconds bound, const std::function<bool()>& stopRequested = {},
                 ShellError* error = nullptr);

// Makes the process, once started, the leader of a process group of its own,
// so that everything it starts can be ended with it.
void StartInOwnProcessGroup(QProcess& process);

// Sends SIGKILL to the process group of a process started with
// StartInOwnProcessGroup. Does not wait: QProcess::finished follows.
void EndProcessGroup(QProcess& process);
