// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/SaveResults.h"

#include "platform/CancelToken.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QString lastError()
{
    return qt_error_string(errno);
}

qsizetype encodedLength(const QString& name)
{
    return QFile::encodeName(name).size();
}

// Drops the last character, both halves of a surrogate pair alike.
void chopCharacter(QString& text)
{
    text.chop(1);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
}

QString foldedCase(const QString& name)
{
    return name.toCaseFolded();
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file a replacement is written to, with its metadata: the destination
// itself, or the file a link there points to.
struct Replaced
{
    QByteArray path;
    struct stat info;
};

// A link is followed only when no other user can have made it or put it
// there: another user's link in a shared folder must not turn a save into a
// write over one of the user's own files.
bool linkIsTheUsers(const QByteArray& path, const struct stat& link)
{
    struct stat folder;
    return link.st_uid == ::geteuid() && ::stat(folderOf(path).constData(), &folder) == 0
           && (folder.st_uid == ::geteuid() || folder.st_uid == 0)
           && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Replaced replaceable(const QString& destination, QByteArray path, const struct stat& found)
{
    struct stat info = found;
    if (S_ISLNK(found.st_mode)) {
        if (!linkIsTheUsers(path, found))
            throw ProgramError(QStringLiteral("%1 is a link that another user could have made or "
                                              "changed, so it was left alone.")
                                   .arg(destination));
        if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid())
            throw ProgramError(QStringLiteral("%1 is a link to something that is not a file of "
                                              "your own, so it was not replaced.")
                                   .arg(destination));
        char* resolved = ::realpath(path.constData(), nullptr);
        if (!resolved)
            throw ProgramError(
                QStringLiteral("%1 could not be followed: %2").arg(destination, lastError()));
        path = resolved;
        std::free(resolved);
    }
    if (S_ISDIR(info.st_mode))
        throw ProgramError(
            QStringLiteral("%1 is a folder, so it was not replaced.").arg(destination));
    if (!S_ISREG(info.st_mode))
        throw ProgramError(
            QStringLiteral("%1 is not a regular file, so it was not replaced.").arg(destination));
    if (!(info.st_mode & S_IWUSR))
        throw ProgramError(
            QStringLiteral("%1 is read-only, so it was not replaced.").arg(destination));
    return {path, info};
}

// A file written beside its destination under a short name of its own; it
// goes again unless it was put in place.
class PartialFile final
{
public:
    PartialFile(const QByteArray& folder, mode_t mode, const QString& destination)
    {
        static constexpr char kLetters[]
            = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            QByteArray name = folder + QByteArrayLiteral("/.tollhaven-");
            for (int i = 0; i < 6; ++i)
                name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_path = name;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw ProgramError(
            QStringLiteral("%1 could not be written: %2").arg(destination, lastError()));
    }
    ~PartialFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_placed)
            ::unlink(m_path.constData());
    }
    Q_DISABLE_COPY_MOVE(PartialFile)

    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }
    // Closes it; false (with errno) when the last of the data could not be written.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }
    void placed() { m_placed = true; }

private:
    int m_fd = -1;
    QByteArray m_path;
    bool m_placed = false;
};

void writeAll(int fd, const char* data, qint64 size, const QString& destination)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw ProgramError(
                QStringLiteral("%1 could not be written: %2").arg(destination, lastError()));
        data += written;
        size -= written;
    }
}

// Renames the file into place unless something is there already; false when
// something is.
bool placeIfFree(const QByteArray& from, const QByteArray& to, const QString& destination)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // File systems that cannot rename that way: a hard link fails when
        // the name is taken, and on those that have no links either only a
        // look just before the rename is left.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        if (errno == EEXIST)
            return false;
        struct stat there;
        if (::lstat(to.constData(), &there) == 0)
            return false;
        if (::rename(from.constData(), to.constData()) == 0)
            return true;
    }
    throw ProgramError(QStringLiteral("%1 could not be written: %2").arg(destination, lastError()));
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void applyExtras(int fd, const CopyExtras& extras, const QString& destination)
{
    SetExtendedAttributes(fd, extras.attributes, destination);
    if (extras.modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, *extras.modified};
        if (::futimens(fd, times) != 0)
            throw ProgramError(QStringLiteral("%1 could not be given its input's time: %2")
                                   .arg(destination, lastError()));
    }
}

SaveOutcome copyInto(QIODevice& source, const QString& sourceName, const QString& destination,
                     ExistingFile existing, int newFileMode, const CancelToken* cancel,
                     const CopyExtras* extras)
{
    QByteArray target = QFile::encodeName(destination);
    struct stat found;
    const bool there = ::lstat(target.constData(), &found) == 0;
    if (!there && errno != ENOENT)
        throw ProgramError(
            QStringLiteral("%1 could not be examined: %2").arg(destination, lastError()));
    if (there && existing == ExistingFile::Keep)
        return SaveOutcome::LeftAlone;
    struct stat old = found;
    if (there) {
        Replaced replaced = replaceable(destination, target, found);
        target = replaced.path;
        old = replaced.info;
    }

    // A replacement starts private and then takes the old file's mode; a new
    // file is made with the mode asked for, less what the umask takes.
    PartialFile partial(folderOf(target), there ? 0600 : mode_t(newFileMode & 0777), destination);
    if (there) {
        // The owner first: changing it clears set-id bits that the mode
        // then restores.
        if (::fchown(partial.fd(), old.st_uid, old.st_gid) != 0
            && ::fchown(partial.fd(), uid_t(-1), old.st_gid) != 0) {
            // Not the user's to give away: the copy stays the user's own.
        }
        // Should this fail, the copy stays as private as it was made.
        ::fchmod(partial.fd(), old.st_mode & 07777);
    }

    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0)
            throw ProgramError(
                QStringLiteral("%1 could not be read: %2").arg(sourceName, source.errorString()));
        if (got == 0)
            break;
        if (cancel && cancel->isCancelled())
            throw ProgramError(QStringLiteral("%1 was not saved: stopped.").arg(destination));
        writeAll(partial.fd(), buffer.constData(), got, destination);
        copied += got;
    }
    if (!source.isSequential() && copied != source.size())
        throw ProgramError(QStringLiteral("%1 could not be read to its end.").arg(sourceName));
    if (extras)
        applyExtras(partial.fd(), *extras, destination);
    if (::fsync(partial.fd()) != 0 || !partial.close())
        throw ProgramError(
            QStringLiteral("%1 could not be written: %2").arg(destination, lastError()));
    if (extras && extras->beforePlacing)
        extras->beforePlacing();

    if (existing == ExistingFile::Keep || !there) {
        if (!placeIfFree(partial.path(), target, destination))
            return SaveOutcome::LeftAlone;
    } else if (::rename(partial.path().constData(), target.constData()) != 0) {
        throw ProgramError(
            QStringLiteral("%1 could not be replaced: %2").arg(destination, lastError()));
    }
    partial.placed();
    syncFolder(folderOf(target));
    return there ? SaveOutcome::Replaced : SaveOutcome::Written;
}

} // namespace

QString MakeOutputName(const QString& inputFileName, const QString& suffix, int copy)
{
    const qsizetype dot = inputFileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? inputFileName : inputFileName.left(dot);
    QString extension = dot < 0 ? QString() : inputFileName.mid(dot);
    const QString inserted = copy > 1 ? suffix + QStringLiteral(" (%1)").arg(copy) : suffix;
    while (encodedLength(base + inserted + extension) > kMaxNameBytes
           && !(base.isEmpty() && extension.isEmpty())) {
        chopCharacter(base.isEmpty() ? extension : base);
    }
    return base + inserted + extension;
}

QStringList DistinctOutputNames(const QStringList& inputFileNames, const QString& suffix)
{
    QStringList names;
    QSet<QString> own; // the names the inputs get on their own
    for (const QString& input : inputFileNames) {
        names.append(MakeOutputName(input, suffix));
        own.insert(foldedCase(names.last()));
    }
    QSet<QString> given;
    for (qsizetype i = 0; i < names.size(); ++i) {
        int copy = 1;
        const auto taken = [&](const QString& name) {
            const QString key = foldedCase(name);
            return given.contains(key) || (copy > 1 && own.contains(key));
        };
        while (taken(names[i]))
            names[i] = MakeOutputName(inputFileNames[i], suffix, ++copy);
        given.insert(foldedCase(names[i]));
    }
    return names;
}

bool DestinationExists(const QString& path)
{
    struct stat info;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString DefaultOutputFolder()
{
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (IsFolder(folder))
            return WithTrailingSeparator(folder);
    }
    return WithTrailingSeparator(QDir::homePath());
}

void CreateOutputFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        throw ProgramError(QStringLiteral("The folder %1 could not be made: %2")
                               .arg(folder, QString::fromStdString(error.message())));
}

SaveOutcome SaveCopy(const QString& source, const QString& destination, ExistingFile existing,
                     int newFileMode, const CancelToken* cancel, const CopyExtras* extras)
{
    if (!QFileInfo(source).isFile())
        throw ProgramError(QStringLiteral("File not found: %1").arg(source));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ProgramError(
            QStringLiteral("%1 could not be read: %2").arg(source, file.errorString()));
    return copyInto(file, source, destination, existing, newFileMode, cancel, extras);
}

SaveOutcome SaveCopy(QIODevice& source, const QString& destination, ExistingFile existing,
                     int newFileMode)
{
    return copyInto(source, QStringLiteral("The file to save"), destination, existing, newFileMode,
                    nullptr, nullptr);
}

int NewFileModeFor(const QString& input)
{
    struct stat info;
    if (::stat(QFile::encodeName(input).constData(), &info) != 0)
        return 0666;
    return int(info.st_mode & 0777);
}
