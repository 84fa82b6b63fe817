// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExtendedAttributes.h"

#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace {

// The list or the value may grow between asking its size and reading it.
template <typename Read>
bool readGrowing(QByteArray& buffer, Read read)
{
    // Up to three rounds: each first asks for the size with a null buffer and a length of zero,
    // then reads into a buffer of that size; ERANGE means the data grew in between, so the round
    // starts over.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        buffer.resize(size);
        const ssize_t got = read(buffer.data(), size_t(size));
        if (got >= 0) {
            // Shrinks to what was actually read, which is less than the size asked for when the
            // data shrank in between.
            buffer.resize(got);
            return true;
        }
        // Any failure other than ERANGE ends at once with false, and errno is left for the caller
        // to inspect.
        if (errno != ERANGE)
            return false;
    }
    // Reached only after three rounds that all met ERANGE; errno still holds ERANGE.
    return false;
}

} // namespace

ExtendedAttributes ReadExtendedAttributes(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const auto fail = [&path] {
        throw ProgramError(
            QCoreApplication::translate("ExtendedAttributes",
                                        "cannot read the extended attributes of %1: %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    };
    QByteArray names;
    if (!readGrowing(names, [&](char* data, size_t size) {
            return ::listxattr(file.constData(), data, size);
        })) {
        // A file system without extended attributes answers ENOTSUP, which counts as a file with
        // none rather than as a failure.
        if (errno == ENOTSUP)
            return {};
        fail();
    }
    ExtendedAttributes attributes;
    // listxattr ends each name with a NUL, so the split leaves an empty last piece, which the next
    // check skips.
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        if (!readGrowing(value, [&](char* data, size_t size) {
                return ::getxattr(file.constData(), name.constData(), data, size);
            })) {
            // ENODATA means the attribute vanished between listing and reading it, so it is left
            // out instead of failing the whole read.
            if (errno == ENODATA)
                continue; // removed meanwhile
            fail();
        }
        attributes.append({name, value});
    }
    return attributes;
}

void SetExtendedAttributes(int fd, const ExtendedAttributes& attributes, const QString& name)
{
    for (const auto& [key, value] : attributes) {
        // One byte longer than the wanted value: fgetxattr returns exactly value.size() only when
        // the present value has that length, because a longer one returns more or fails with
        // ERANGE.
        QByteArray present(value.size() + 1, Qt::Uninitialized);
        if (::fgetxattr(fd, key.constData(), present.data(), size_t(present.size()))
            == value.size()) {
            // Drops the spare byte so that only the value's own bytes are compared.
            present.chop(1);
            if (present == value)
                continue;
        }
        // Flags 0 create the attribute or replace the one present.
        if (::fsetxattr(fd, key.constData(), value.constData(), size_t(value.size()), 0) != 0)
            throw ProgramError(
                QCoreApplication::translate("ExtendedAttributes",
                                            "%1 was left as it is: its extended attribute %2 "
                                            "could not be kept: %3")
                    .arg(name, QString::fromLatin1(key),
                         QString::fromLocal8Bit(std::strerror(errno))));
    }
}
