// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/HoldingCopy.h"

#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QString HoldingName(const QString& digits, const QString& inputPath)
{
    // Only the file name is searched, so a dot in a folder of the path never counts, and
    // lastIndexOf takes the last dot, so "a.tar.gz" keeps ".gz".
    const QString name = FileNameOf(inputPath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = QStringLiteral("ocarrick") + digits;
    // A holding name stays short whatever the input's name is like.
    constexpr int kLongestExtension = 16;
    // The difference counts the dot as well: ".PDF" gives 4 and is kept, while a dot followed by
    // 16 characters gives 17 and falls back to ".pdf".
    if (dot >= 0 && name.size() - dot > kLongestExtension)
        return base + QStringLiteral(".pdf");
    return dot < 0 ? base : base + name.mid(dot);
}

QString ClaimHoldingCopy(const std::function<double()>& random, const QString& folder,
                         const QString& inputPath)
{
    // 9^8 names: a free one turns up at once unless the folder is flooded.
    constexpr int kAttempts = 1000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QString digits;
        for (int i = 0; i < 8; ++i)
            digits += QChar(u'1' + static_cast<int>(std::floor(random() * 9.0)));
        const QString path = folder + kPathSeparator + HoldingName(digits, inputPath);
        // O_EXCL makes the test and the creation one step: a name that is already taken fails with
        // EEXIST and another is drawn, while any other error throws at once.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            throw ProgramError(QCoreApplication::translate(
                                   "HoldingCopy", "The holding copy %1 could not be made: %2")
                                   .arg(path, qt_error_string(errno)));
    }
    throw ProgramError(QCoreApplication::translate(
                           "HoldingCopy", "No free name for a holding copy was found in %1.")
                           .arg(folder));
}

KeptCandidate KeepCandidate(const QString& from, const QString& holding, const QString& jobFolder)
{
    KeptCandidate kept;
    // An empty `from` is never moved; otherwise rename, on POSIX, puts the candidate in place of
    // the claimed empty file in one step.
    kept.ok = !from.isEmpty()
              && std::rename(QFile::encodeName(from).constData(),
                             QFile::encodeName(holding).constData())
                     == 0;
    // The size is read whether or not the move worked, so after a failed move it is that of the
    // claimed file, 0 while it is still empty.
    kept.size = QFileInfo(holding).size();
    // The folder is removed in every case, and any candidate that was not moved goes with it.
    QDir(jobFolder).removeRecursively();
    return kept;
}
