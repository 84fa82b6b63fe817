// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What reading a PDF's structure (not its content) tells.
struct PdfCheck
{
    enum class Outcome { Readable, NeedsPassword, Unreadable };
    Outcome outcome = Outcome::Unreadable;
    int pageCount = 0; // when readable
};

// Opens the file with qpdf, repairing what qpdf can, and counts its pages. A
// file that needs a password to open, or whose structure cannot be read or
// has no pages, is not readable for the program's purpose.
PdfCheck CheckPdf(const QString& path);
