// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CancelToken.h"

#include <QString>

#include <atomic>

struct CopiedInput
{
    QString failure; // empty when copied
    qint64 size = 0; // the user's file's size
    double cpu = 0;  // processor milliseconds the copy took
};

// Reads the user's file `input` once, into the job's private copy `copy`
// (made afresh, mode 0600), from its PDF header on: Ghostscript then meets a
// file that is a PDF from its first byte and never runs what lies before the
// header as PostScript. A file with no header near its start is not copied
// at all. Only a regular file is read: it is opened without blocking, so a
// named pipe or a device fails at once. Stops between reads once `cancel` is
// set; `copied` counts the bytes written so far, for whoever watches its
// progress. Blocks: run it off the window's thread.
CopiedInput CopyInput(const QString& input, const QString& copy, const CancelToken& cancel,
                      std::atomic<qint64>& copied);
