// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

// The length of a file in bytes; 0 when it cannot be opened for reading.
qint64 FileSize2(const QString& path);

// A size for people: "" up to 1 byte, then Bytes, KB, MB and GB in powers of
// 1024, with the locale's separators ("1,023 Bytes", "2 KB", "1.5 MB", "1. GB").
QString FormatFileSize(qint64 size, const QLocale& locale = QLocale());
