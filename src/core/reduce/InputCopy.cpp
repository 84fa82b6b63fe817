// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/InputCopy.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Where a PDF's header may lie: readers count offsets from it.
constexpr qint64 kHeaderWindow = 1024;

// The processor time this thread has used, in milliseconds.
double threadCpuMilliseconds()
{
    // It starts at zero, so a clock that fails reads as no time used.
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

bool writeAll(int fd, const char* data, ssize_t length)
{
    // write may put fewer bytes than asked, so it loops until all are out; an interrupted call is
    // retried.
    for (ssize_t written = 0; written < length;) {
        const ssize_t put = ::write(fd, data + written, size_t(length - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return false;
        written += put;
    }
    return true;
}

CopiedInput copyFrom(const QString& input, const QString& copy, const CancelToken& cancel,
                     std::atomic<qint64>& copied)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; the type tests
    // after fstat then refuse it.
    const int in = ::open(QFile::encodeName(input).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return {QCoreApplication::translate("InputCopy", "could not be opened: %1")
                    .arg(qt_error_string(errno))};
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat info;
    // fstat on the open descriptor tests the very file that will be read, not whatever the name
    // points at later.
    if (::fstat(in, &info) != 0)
        return {QCoreApplication::translate("InputCopy", "could not be read: %1")
                    .arg(qt_error_string(errno))};
    if (S_ISDIR(info.st_mode))
        return {QCoreApplication::translate("InputCopy", "is a folder")};
    if (!S_ISREG(info.st_mode))
        return {QCoreApplication::translate("InputCopy", "not a regular file")};
    // This is the whole file's size, including anything before the header; the failures above
    // report size 0.
    const qint64 size = info.st_size;

    // One 1 MiB buffer serves the header probe and then every chunk of the copy.
    std::vector<char> buffer(1 << 20);
    // pread looks at the first 1024 bytes without moving the offset; a shorter file gives fewer
    // bytes.
    ssize_t got = ::pread(in, buffer.data(), size_t(kHeaderWindow), 0);
    if (got < 0)
        return {QCoreApplication::translate("InputCopy", "could not be read: %1")
                    .arg(qt_error_string(errno)),
                size};
    // This is a view on the buffer, not a copy, and it is used only before the copy loop
    // overwrites the buffer.
    const QByteArray start = QByteArray::fromRawData(buffer.data(), qsizetype(got));
    const qsizetype header = start.indexOf("%PDF-");
    if (header < 0)
        return {QCoreApplication::translate("InputCopy", "not a PDF file"), size};
    // The copy starts at the header: with 3 stray bytes first, header is 3 and the copy holds size
    // - 3 bytes.
    if (::lseek(in, off_t(header), SEEK_SET) < 0)
        return {QCoreApplication::translate("InputCopy", "could not be read: %1")
                    .arg(qt_error_string(errno)),
                size};

    // O_EXCL makes an existing copy fail instead of being overwritten.
    const int out = ::open(QFile::encodeName(copy).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        return {QCoreApplication::translate("InputCopy", "could not be copied: %1")
                    .arg(qt_error_string(errno)),
                size};
    const auto closeOut = qScopeGuard([out] { ::close(out); });
    for (;;) {
        // The stop is checked before each read, so it takes effect within one chunk; what was
        // already written stays in the copy.
        if (cancel.isCancelled())
            return {QCoreApplication::translate("InputCopy", "reading it was stopped"), size};
        got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {QCoreApplication::translate("InputCopy", "could not be read: %1")
                        .arg(qt_error_string(errno)),
                    size};
        if (got == 0)
            break;
        if (!writeAll(out, buffer.data(), got))
            return {QCoreApplication::translate("InputCopy", "could not be copied: %1")
                        .arg(qt_error_string(errno)),
                    size};
        // The order is relaxed because the count orders nothing else and is only read as progress.
        copied.fetch_add(got, std::memory_order_relaxed);
    }
    return {QString(), size};
}

} // namespace

CopiedInput CopyInput(const QString& input, const QString& copy, const CancelToken& cancel,
                      std::atomic<qint64>& copied)
{
    // The thread's processor time is taken around the whole copy, failures included.
    const double before = threadCpuMilliseconds();
    CopiedInput done = copyFrom(input, copy, cancel, copied);
    done.cpu = threadCpuMilliseconds() - before;
    return done;
}
