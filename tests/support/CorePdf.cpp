// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CorePdf.h"

#include <QFile>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <string>

void MakePlainPdf(const QString& path, int pages, double width, double height)
{
    QPDF pdf;
    pdf.emptyPDF();
    // The font is made indirect once, before the loop, so that every page's /F1 names this same
    // object rather than a copy of its own.
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper document(pdf);
    for (int page = 1; page <= pages; ++page) {
        const std::string text = "BT /F1 24 Tf 72 " + std::to_string(int(height) - 100)
                                 + " Td (Page " + std::to_string(page) + " of "
                                 + std::to_string(pages) + ", " + std::to_string(int(width)) + " x "
                                 + std::to_string(int(height)) + ") Tj ET\n"
                                   "0 0 1 RG 4 w 72 72 m "
                                 + std::to_string(int(width) - 72) + " "
                                 + std::to_string(int(height) - 150) + " l S\n";
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font);
        QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
        dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        dictionary.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                               0, 0, width, height)));
        dictionary.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, text));
        dictionary.replaceKey("/Resources", resources);
        // The false argument appends the page after those already added, so the pages come out in
        // loop order, page 1 first.
        document.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dictionary)), false);
    }
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(pdf, name.constData());
    writer.write();
}

void MakeEncryptedPdf(const QString& source, const QString& path, const QString& password)
{
    const QByteArray sourceName = QFile::encodeName(source);
    const QByteArray targetName = QFile::encodeName(path);
    QPDF pdf;
    pdf.processFile(sourceName.constData());
    QPDFWriter writer(pdf, targetName.constData());
    const QByteArray secret = password.toUtf8();
    // One string serves as both the user and the owner password; every permission flag is set,
    // printing is allowed in full, and the metadata is encrypted along with the rest.
    writer.setR6EncryptionParameters(secret.constData(), secret.constData(), true, true, true, true,
                                     true, true, qpdf_r3p_full, true);
    writer.write();
}

void MakeTruncatedCopy(const QString& source, const QString& path, qint64 bytes)
{
    QFile in(source);
    QFile out(path);
    // qFatal ends the whole test program, not just the running test.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        qFatal("cannot cut %s", qPrintable(source));
    // A source shorter than `bytes` is copied whole; nothing pads it to the asked length.
    out.write(in.read(bytes));
}

int PageCount(const QString& path)
{
    QPDF pdf;
    // processFile throws when qpdf cannot read the file, so no count is returned for a broken one.
    pdf.processFile(QFile::encodeName(path).constData());
    return static_cast<int>(pdf.getAllPages().size());
}
