// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/PdfCheck.h"

#include <QFile>
#include <qpdf/FileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <exception>
#include <memory>

namespace {

// Not a std::exception, so that no repair step inside qpdf swallows it.
struct Cancelled
{
};

// qpdf reads through this source, so a cancel request ends even a long
// repair of a damaged file at its next read.
class CancellableFileSource final : public FileInputSource
{
public:
    CancellableFileSource(const char* fileName, const std::atomic<bool>* cancel)
        : FileInputSource(fileName)
        , m_cancel(cancel)
    {
    }

    size_t read(char* buffer, size_t length) override
    {
        checkCancel();
        return FileInputSource::read(buffer, length);
    }
    qpdf_offset_t findAndSkipNextEOL() override
    {
        checkCancel();
        return FileInputSource::findAndSkipNextEOL();
    }

private:
    void checkCancel() const
    {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            throw Cancelled();
    }

    const std::atomic<bool>* m_cancel;
};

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

} // namespace

PdfCheck CheckPdf(const QString& path, const std::atomic<bool>* cancel,
                  const std::function<void(QPDF&)>& alsoRead)
{
    if (!looksLikePdf(path))
        return {PdfCheck::Outcome::Unreadable, 0, QStringLiteral("not a PDF file")};
    const QByteArray fileName = QFile::encodeName(path);
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processInputSource(
            std::make_shared<CancellableFileSource>(fileName.constData(), cancel));
        const auto pages = static_cast<int>(pdf.getAllPages().size());
        if (pages > 0) {
            if (alsoRead)
                alsoRead(pdf);
            return {PdfCheck::Outcome::Readable, pages, QString()};
        }
        return {PdfCheck::Outcome::Unreadable, 0, QStringLiteral("damaged: it has no pages")};
    } catch (const Cancelled&) {
        return {PdfCheck::Outcome::Unreadable, 0, QStringLiteral("reading it was stopped")};
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password)
            return {PdfCheck::Outcome::NeedsPassword, 0, QStringLiteral("needs a password")};
        return {PdfCheck::Outcome::Unreadable, 0, QStringLiteral("damaged: ") + shortReason(error)};
    } catch (const std::exception& error) {
        return {PdfCheck::Outcome::Unreadable, 0, QStringLiteral("damaged: ") + shortReason(error)};
    }
}
