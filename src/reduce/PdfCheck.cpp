// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/PdfCheck.h"

#include <QFile>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <exception>

PdfCheck CheckPdf(const QString& path)
{
    const QByteArray fileName = QFile::encodeName(path);
    try {
        QPDF pdf;
        // Messages about repaired damage are suppressed; only an exception makes the file fail.
        pdf.setSuppressWarnings(true);
        pdf.processFile(fileName.constData());
        const auto pages = static_cast<int>(pdf.getAllPages().size());
        if (pages > 0)
            return {PdfCheck::Outcome::Readable, pages};
    } catch (const QPDFExc& error) {
        // Only a password error is told apart. Every other failure falls through to Unreadable,
        // like a file with zero pages.
        if (error.getErrorCode() == qpdf_e_password)
            return {PdfCheck::Outcome::NeedsPassword, 0};
    } catch (const std::exception&) {
        // Anything qpdf cannot make sense of is unreadable.
    }
    return {PdfCheck::Outcome::Unreadable, 0};
}
