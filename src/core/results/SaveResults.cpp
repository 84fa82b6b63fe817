// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/SaveResults.h"

#include "platform/CancelToken.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <utility>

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

// A descriptor that closes itself.
class Descriptor final
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Q_DISABLE_COPY(Descriptor)

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// A link is followed only when no other user can have made it or put it
// there: another user's link in a shared folder must not turn a save into a
// write over one of the user's own files, nor lead it into their folders.
bool linkIsTheUsers(int folder, const struct stat& link)
{
    struct stat info;
    return link.st_uid == ::geteuid() && ::fstat(folder, &info) == 0
           && (info.st_uid == ::geteuid() || info.st_uid == 0)
           && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder `name` in `parent`, made when it is missing. A link there is
// followed only by the link rule, and only to a folder of the user's own.
Descriptor openFolderBelow(int parent, const QByteArray& name, const QString& shown)
{
    if (name == "." || name == "..")
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "%1 leads out of the output folder.")
                .arg(shown));
    for (int attempt = 0; attempt < 2; ++attempt) {
        Descriptor folder(::openat(parent, name.constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.valid())
            return folder;
        if (errno == ENOENT) {
            if (::mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST)
                throw ProgramError(QCoreApplication::translate(
                                       "SaveResults", "The folder %1 could not be made: %2")
                                       .arg(shown, lastError()));
            continue;
        }
        if (errno != ELOOP && errno != ENOTDIR)
            break;
        struct stat link;
        if (::fstatat(parent, name.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISLNK(link.st_mode))
            throw ProgramError(
                QCoreApplication::translate("SaveResults", "%1 is not a folder.").arg(shown));
        if (!linkIsTheUsers(parent, link))
            throw ProgramError(
                QCoreApplication::translate("SaveResults",
                                            "%1 is a link that another user could have made or "
                                            "changed, so nothing was saved through it.")
                    .arg(shown));
        Descriptor target(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info;
        if (!target.valid() || ::fstat(target.get(), &info) != 0 || info.st_uid != ::geteuid())
            throw ProgramError(
                QCoreApplication::translate("SaveResults",
                                            "%1 is a link to something that is not a folder of "
                                            "your own, so nothing was saved through it.")
                    .arg(shown));
        return target;
    }
    throw ProgramError(
        QCoreApplication::translate("SaveResults", "The folder %1 could not be opened: %2")
            .arg(shown, lastError()));
}

// Where the copy goes: a folder and a name in it, with what is there now.
struct Destination
{
    Descriptor folder;
    QByteArray name;
    bool there = false;
    struct stat old;
};

// The file a link at the destination leads to, when the link rule lets it be
// replaced through the link.
Destination followedLink(const Destination& link, const QString& shown)
{
    if (!linkIsTheUsers(link.folder.get(), link.old))
        throw ProgramError(QCoreApplication::translate(
                               "SaveResults", "%1 is a link that another user could have made or "
                                              "changed, so it was left alone.")
                               .arg(shown));
    // The kernel names the folder the descriptor holds; the link is resolved
    // from there, as the user made it.
    const QByteArray through = QByteArrayLiteral("/proc/self/fd/")
                               + QByteArray::number(link.folder.get()) + '/' + link.name;
    char* resolved = ::realpath(through.constData(), nullptr);
    if (!resolved)
        throw ProgramError(QCoreApplication::translate(
                               "SaveResults", "%1 is a link to something that is not a file of "
                                              "your own, so it was not replaced.")
                               .arg(shown));
    const QByteArray path(resolved);
    std::free(resolved);
    Destination target;
    target.folder = Descriptor(
        ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    target.name = path.mid(path.lastIndexOf('/') + 1);
    target.there = target.folder.valid()
                   && ::fstatat(target.folder.get(), target.name.constData(), &target.old,
                                AT_SYMLINK_NOFOLLOW)
                          == 0;
    if (!target.there || !S_ISREG(target.old.st_mode) || target.old.st_uid != ::geteuid())
        throw ProgramError(QCoreApplication::translate(
                               "SaveResults", "%1 is a link to something that is not a file of "
                                              "your own, so it was not replaced.")
                               .arg(shown));
    return target;
}

void refuseUnlessReplaceable(const struct stat& info, const QString& shown)
{
    if (S_ISDIR(info.st_mode))
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "%1 is a folder, so it was not replaced.")
                .arg(shown));
    if (!S_ISREG(info.st_mode))
        throw ProgramError(QCoreApplication::translate(
                               "SaveResults", "%1 is not a regular file, so it was not replaced.")
                               .arg(shown));
    if (!(info.st_mode & S_IWUSR))
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "%1 is read-only, so it was not replaced.")
                .arg(shown));
}

constexpr char kHiddenPrefix[] = ".tollhaven-";

QByteArray hiddenName()
{
    static constexpr char kLetters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(kHiddenPrefix);
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

// A name an earlier save (or link) gave its copy while it was written.
bool isHiddenCopyName(const char* name)
{
    const size_t prefix = sizeof kHiddenPrefix - 1;
    if (std::strncmp(name, kHiddenPrefix, prefix) != 0)
        return false;
    const size_t rest = std::strlen(name) - prefix;
    if (rest < 6 || rest > 8)
        return false;
    for (const char* c = name + prefix; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

// Removes the hidden copies of the user's that a save killed on its way left
// in the folder. Recent ones may belong to a save under way.
void sweepLeftovers(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd); // owns the descriptor from here on
    if (!dir) {
        ::close(fd);
        return;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isHiddenCopyName(entry->d_name))
            continue;
        struct stat info;
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && now.tv_sec - info.st_mtim.tv_sec > kLeftoverAgeSeconds)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// The copy while it is written: unnamed where the file system allows, so
// that nothing of it is left should the process die; else under a hidden
// name that goes again unless it was put in place.
class PartialFile final
{
public:
    PartialFile(int folder, mode_t mode, const QString& shown)
        : m_folder(folder)
    {
        m_fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0)
            return;
        // Only a file system that has no unnamed files is a reason for a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            throw ProgramError(
                QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                    .arg(shown, lastError()));
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const QByteArray name = hiddenName();
            m_fd = ::openat(folder, name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_name = name;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw ProgramError(QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                               .arg(shown, lastError()));
    }
    ~PartialFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty() && !m_placed)
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    Q_DISABLE_COPY_MOVE(PartialFile)

    int fd() const { return m_fd; }

    // Gives the whole copy the name, in one step. Unless `replace`, a file
    // that has the name meanwhile is left as it is: false.
    bool place(const QByteArray& name, bool replace, const QString& shown)
    {
        if (m_name.isEmpty() && !replace) {
            if (!linkUnnamed(name)) {
                if (errno == EEXIST)
                    return false;
                throw ProgramError(
                    QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                        .arg(shown, lastError()));
            }
        } else {
            if (m_name.isEmpty())
                nameUnnamed(shown);
            if (!closeChecked())
                throw ProgramError(
                    QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                        .arg(shown, lastError()));
            if (replace) {
                if (::renameat(m_folder, m_name.constData(), m_folder, name.constData()) != 0)
                    throw ProgramError(
                        QCoreApplication::translate("SaveResults", "%1 could not be replaced: %2")
                            .arg(shown, lastError()));
            } else if (!renameIfFree(name, shown)) {
                return false;
            }
        }
        m_placed = true;
        return true;
    }

private:
    // A link to the unnamed file, made only where nothing has the name.
    bool linkUnnamed(const QByteArray& name)
    {
        if (::linkat(m_fd, "", m_folder, name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        // Kernels that keep AT_EMPTY_PATH to privileged callers take the
        // file's own entry instead.
        const QByteArray own = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd);
        return ::linkat(AT_FDCWD, own.constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW)
               == 0;
    }

    // A replacement is renamed over the old file in one step, which needs a
    // name of its own for that moment.
    void nameUnnamed(const QString& shown)
    {
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const QByteArray name = hiddenName();
            if (linkUnnamed(name)) {
                m_name = name;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw ProgramError(QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                               .arg(shown, lastError()));
    }

    // False (with errno) when the last of the data could not be written.
    bool closeChecked()
    {
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

    bool renameIfFree(const QByteArray& to, const QString& shown)
    {
        const char* from = m_name.constData();
        if (::renameat2(m_folder, from, m_folder, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            // File systems that cannot rename that way: a hard link fails when
            // the name is taken, and on those that have no links either only a
            // look just before the rename is left.
            if (::linkat(m_folder, from, m_folder, to.constData(), 0) == 0) {
                ::unlinkat(m_folder, from, 0);
                return true;
            }
            if (errno == EEXIST)
                return false;
            struct stat there;
            if (::fstatat(m_folder, to.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
                return false;
            if (::renameat(m_folder, from, m_folder, to.constData()) == 0)
                return true;
        }
        throw ProgramError(QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                               .arg(shown, lastError()));
    }

    int m_folder;
    int m_fd = -1;
    QByteArray m_name; // empty while the file has none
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
                QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                    .arg(destination, lastError()));
        data += written;
        size -= written;
    }
}

void applyExtras(int fd, const CopyExtras& extras, const QString& destination)
{
    SetExtendedAttributes(fd, extras.attributes, destination);
    if (extras.modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, *extras.modified};
        if (::futimens(fd, times) != 0)
            throw ProgramError(QCoreApplication::translate(
                                   "SaveResults", "%1 could not be given its input's time: %2")
                                   .arg(destination, lastError()));
    }
}

// The parts of a relative path, without empty ones.
QList<QByteArray> partsOf(const QString& relative)
{
    QList<QByteArray> parts;
    for (const QByteArray& part : QFile::encodeName(relative).split('/')) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts;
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
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "The folder %1 could not be made: %2")
                .arg(folder, QString::fromStdString(error.message())));
}

OutputRoot::OutputRoot(const QString& folder)
    : m_folder(folder)
    , m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0)
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "The folder %1 could not be opened: %2")
                .arg(folder, lastError()));
}

OutputRoot::~OutputRoot()
{
    ::close(m_fd);
}

SaveOutcome OutputRoot::save(QIODevice& source, const QString& sourceName,
                             const QString& relative, ExistingFile existing, int newFileMode,
                             const CancelToken* cancel, const CopyExtras* extras)
{
    const QString shown = WithTrailingSeparator(m_folder) + relative;
    QList<QByteArray> parts = partsOf(relative);
    if (parts.isEmpty())
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "%1 is not a file name.").arg(shown));
    Destination at;
    at.name = parts.takeLast();
    if (at.name == "." || at.name == "..")
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "%1 is not a file name.").arg(shown));
    // Each folder on the way is opened from the one above it.
    QString walked = WithTrailingSeparator(m_folder);
    at.folder = Descriptor(::fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
    if (!at.folder.valid())
        throw ProgramError(QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                               .arg(shown, lastError()));
    for (const QByteArray& part : std::as_const(parts)) {
        walked += QFile::decodeName(part);
        at.folder = openFolderBelow(at.folder.get(), part, walked);
        walked += QLatin1Char('/');
    }

    at.there = ::fstatat(at.folder.get(), at.name.constData(), &at.old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!at.there && errno != ENOENT)
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "%1 could not be examined: %2")
                .arg(shown, lastError()));
    if (at.there && existing == ExistingFile::Keep)
        return SaveOutcome::LeftAlone;
    const bool throughLink = at.there && S_ISLNK(at.old.st_mode);
    Destination linked;
    if (throughLink)
        linked = followedLink(at, shown);
    Destination& target = throughLink ? linked : at;
    if (at.there)
        refuseUnlessReplaceable(target.old, shown);

    struct stat folderInfo;
    if (::fstat(target.folder.get(), &folderInfo) == 0
        && !m_swept.contains({quint64(folderInfo.st_dev), quint64(folderInfo.st_ino)})) {
        m_swept.insert({quint64(folderInfo.st_dev), quint64(folderInfo.st_ino)});
        sweepLeftovers(target.folder.get());
    }

    // A file of the user's own gives its mode and group to its replacement;
    // anyone else's gives nothing, or a file planted with a wide mode would
    // open the result to its owner.
    const bool ownFile = at.there && target.old.st_uid == ::geteuid();
    PartialFile partial(target.folder.get(), ownFile ? 0600 : mode_t(newFileMode & 0777), shown);
    if (ownFile) {
        // The group first: changing it clears set-id bits that the mode
        // then restores. Should either fail, the copy stays as private as
        // it was made.
        std::ignore = ::fchown(partial.fd(), uid_t(-1), target.old.st_gid);
        ::fchmod(partial.fd(), target.old.st_mode & 07777);
    }

    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0)
            throw ProgramError(
                QCoreApplication::translate("SaveResults", "%1 could not be read: %2")
                    .arg(sourceName, source.errorString()));
        if (got == 0)
            break;
        if (cancel && cancel->isCancelled())
            throw ProgramError(
                QCoreApplication::translate("SaveResults", "%1 was not saved: stopped.")
                    .arg(shown));
        writeAll(partial.fd(), buffer.constData(), got, shown);
        copied += got;
    }
    if (!source.isSequential() && copied != source.size())
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "%1 could not be read to its end.")
                .arg(sourceName));
    if (extras)
        applyExtras(partial.fd(), *extras, shown);
    if (::fsync(partial.fd()) != 0)
        throw ProgramError(QCoreApplication::translate("SaveResults", "%1 could not be written: %2")
                               .arg(shown, lastError()));
    if (extras && extras->beforePlacing)
        extras->beforePlacing();

    const bool replace = at.there && existing == ExistingFile::Replace;
    if (!partial.place(target.name, replace, shown))
        return SaveOutcome::LeftAlone;
    ::fsync(target.folder.get());
    return at.there ? SaveOutcome::Replaced : SaveOutcome::Written;
}

SaveOutcome OutputRoot::save(const QString& source, const QString& relative,
                             ExistingFile existing, int newFileMode, const CancelToken* cancel,
                             const CopyExtras* extras)
{
    if (!QFileInfo(source).isFile())
        throw ProgramError(
            QCoreApplication::translate("SaveResults", "File not found: %1").arg(source));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ProgramError(QCoreApplication::translate("SaveResults", "%1 could not be read: %2")
                               .arg(source, file.errorString()));
    return save(file, source, relative, existing, newFileMode, cancel, extras);
}

SaveOutcome SaveCopy(const QString& source, const QString& destination, ExistingFile existing,
                     int newFileMode, const CancelToken* cancel, const CopyExtras* extras)
{
    const QFileInfo info(destination);
    return OutputRoot(info.path())
        .save(source, info.fileName(), existing, newFileMode, cancel, extras);
}

SaveOutcome SaveCopy(QIODevice& source, const QString& destination, ExistingFile existing,
                     int newFileMode)
{
    const QFileInfo info(destination);
    return OutputRoot(info.path())
        .save(source, QStringLiteral("The file to save"), info.fileName(), existing, newFileMode);
}

int NewFileModeFor(const QString& input)
{
    struct stat info;
    if (::stat(QFile::encodeName(input).constData(), &info) != 0)
        return 0666;
    return int(info.st_mode & 0777);
}
