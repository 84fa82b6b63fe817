// SPDX-License-Identifier: GPL-3.0-or-later
#include "PdfCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <exception>
#include <memory>

namespace {

// A PDF starts with "%PDF-" within its first kilobyte; anything else is
// another kind of file, whatever its name says.
bool looksLikePdf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

QString shortReason(const std::exception& error)
{
    QString text = QString::fromUtf8(error.what()).simplified();
    // qpdf names the file first; the person knows which file it is.
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    if (colon >= 0 && colon + 2 < text.size())
        text = text.mid(colon + 2);
    constexpr int kLongest = 80;
    if (text.size() > kLongest)
        text = text.left(kLongest - 1) + QChar(0x2026);
    return text;
}

// What `read` tells, with what qpdf throws as the reason it gives.
template <typename Read>
PdfCheck guarded(Read&& read)
{
    try {
        return read();
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password)
            return {PdfCheck::Outcome::NeedsPassword, 0,
                    QCoreApplication::translate("PdfCheck", "needs a password")};
        return {PdfCheck::Outcome::Unreadable, 0, QStringLiteral("damaged: ") + shortReason(error)};
    } catch (const std::exception& error) {
        return {PdfCheck::Outcome::Unreadable, 0, QStringLiteral("damaged: ") + shortReason(error)};
    }
}

} // namespace

void ReadPdfFile(QPDF& pdf, const QByteArray& fileName)
{
    // Larger files are read from the disk as they are parsed, so that a huge
    // one does not take its size in memory twice.
    constexpr qint64 kReadWholeUpTo = qint64(256) << 20;
    QFile file(QFile::decodeName(fileName));
    if (file.open(QIODevice::ReadOnly) && file.size() <= kReadWholeUpTo) {
        auto buffer = std::make_unique<Buffer>(size_t(file.size()));
        if (file.read(reinterpret_cast<char*>(buffer->getBuffer()), file.size()) == file.size()) {
            pdf.processInputSource(std::make_shared<BufferInputSource>(
                fileName.toStdString(), buffer.release(), true));
            return;
        }
    }
    pdf.processFile(fileName.constData());
}

PdfCheck CheckOpenPdf(QPDF& pdf, const std::function<void(QPDF&)>& alsoRead)
{
    return guarded([&pdf, &alsoRead] {
        const auto pages = static_cast<int>(pdf.getAllPages().size());
        if (pages == 0)
            return PdfCheck{PdfCheck::Outcome::Unreadable, 0,
                            QCoreApplication::translate("PdfCheck", "damaged: it has no pages")};
        if (alsoRead)
            alsoRead(pdf);
        return PdfCheck{PdfCheck::Outcome::Readable, pages, QString()};
    });
}

PdfCheck CheckPdf(const QString& path, QPDF& pdf, const std::function<void(QPDF&)>& alsoRead)
{
    if (!looksLikePdf(path))
        return {PdfCheck::Outcome::Unreadable, 0,
                QCoreApplication::translate("PdfCheck", "not a PDF file")};
    const QByteArray fileName = QFile::encodeName(path);
    const PdfCheck opened = guarded([&pdf, &fileName] {
        pdf.setSuppressWarnings(true);
        ReadPdfFile(pdf, fileName);
        return PdfCheck{PdfCheck::Outcome::Readable, 0, QString()};
    });
    return opened.outcome == PdfCheck::Outcome::Readable ? CheckOpenPdf(pdf, alsoRead) : opened;
}
