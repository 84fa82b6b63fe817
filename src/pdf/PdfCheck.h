// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QPDF;

// What reading a PDF's structure (not its content) tells.
struct PdfCheck
{
    enum class Outcome { Readable, NeedsPassword, Unreadable };
    Outcome outcome = Outcome::Unreadable;
    int pageCount = 0; // when readable
    QString reason;    // when not: "needs a password", "not a PDF file", "damaged: ..."
};

// Reads the file `fileName` into `pdf`, a document not yet read. A file of
// ordinary size is read into memory whole first: qpdf reads a file token by
// token with a system call each, which costs more than the parsing.
void ReadPdfFile(QPDF& pdf, const QByteArray& fileName);

// Opens the file with qpdf into `pdf`, a document not yet read, which the
// caller may keep, repairing what qpdf can, and counts its pages. A file
// that needs a password to open, or whose structure cannot be read or has no
// pages, is not readable for the program's purpose; `alsoRead`, when given,
// reads more of a readable document, and what it cannot read makes the
// document unreadable. It runs in the helper process, whose end bounds what
// a huge or hostile file costs.
PdfCheck CheckPdf(const QString& path, QPDF& pdf, const std::function<void(QPDF&)>& alsoRead);
// The same for a document already open.
PdfCheck CheckOpenPdf(QPDF& pdf, const std::function<void(QPDF&)>& alsoRead);
