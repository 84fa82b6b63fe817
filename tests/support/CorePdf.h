// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// PDFs for tests that run without a GUI application, made with qpdf.

// A document of `pages` pages of the given size in points (A4 is 595 x 842),
// each with a line of text naming the page and the size, and a drawn line.
void MakePlainPdf(const QString& path, int pages, double width = 595, double height = 842);

// A copy of a PDF that opens only with the password.
void MakeEncryptedPdf(const QString& source, const QString& path, const QString& password);

// The first `bytes` bytes of a file, as a download cut short leaves it.
void MakeTruncatedCopy(const QString& source, const QString& path, qint64 bytes);

// The number of pages of a PDF; qpdf throws when it cannot read it.
int PageCount(const QString& path);
