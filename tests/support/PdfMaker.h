// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// PDFs for tests, made in milliseconds. Need a QGuiApplication.

// A document of `pages` pages with text and drawings; with `photo`, each page
// also carries a large smooth colour image that Ghostscript's presets shrink.
void MakePdf(const QString& path, int pages, bool photo = false);

// A copy of a PDF that opens only with the password.
void MakeEncryptedPdf(const QString& source, const QString& path, const QString& password);

// The first `bytes` bytes of a file, as a download cut short leaves it.
void MakeTruncatedCopy(const QString& source, const QString& path, qint64 bytes);
