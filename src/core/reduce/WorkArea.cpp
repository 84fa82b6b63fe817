// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/WorkArea.h"

#include "joblist/AddFolder.h"
#include "platform/ChildProcess.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"
#include "reduce/BatchScript.h"
#include "reduce/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Run folders are named with this prefix followed by the six characters that mkdtemp fills in.
// RemoveStaleRunFolders finds them by the same prefix, so the two must agree.
const QString kRunPrefix = QStringLiteral("run-");

// Fills the sentence with the folder and a phrase such as "is a link". The result reads as one
// message that ends by asking for another TEMP.
QString refusal(const QString& folder, const QString& why)
{
    return QCoreApplication::translate("WorkArea",
                                       "The temporary folder %1 %2, so nothing is run from it. "
                                       "Remove it or set TEMP to a folder of your own.")
        .arg(folder, why);
}

// An open descriptor of the folder, locked for this process alone; -1 when it
// is not a folder or someone else holds it.
int lockFolder(const QString& folder)
{
    // O_NOFOLLOW makes a link in the last place fail to open, and O_DIRECTORY rejects anything
    // that is not a folder, so only a real folder gets a descriptor.
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // LOCK_NB makes the call fail at once, instead of waiting, when another open descriptor holds
    // the lock. The lock lasts as long as the returned descriptor stays open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Makes the folder `name` in `parent` (mode 0700) when it is missing and opens
// it: only a real folder, not a link, that belongs to the user and that
// nobody else can write in. Otherwise returns -1 and says why in `why`.
// The name of a folder in `parent` that mkdtemp made beside `name` and that
// is the user's own; empty when there is none.
QByteArray earlierFreshFolder(int parent, const QByteArray& name)
{
    // fdopendir takes over the descriptor it is given, and closedir closes it. A duplicate is
    // therefore listed, and the caller's `parent` stays open.
    const int listed = ::dup(parent);
    DIR* folder = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return {};
    }
    const auto closeFolder = qScopeGuard([folder] { ::closedir(folder); });
    // mkdtemp replaces six X's. So for the name "tollhaven-1000" a match is "tollhaven-1000-"
    // followed by exactly six characters, such as "tollhaven-1000-a1B2c3".
    const QByteArray prefix = name + '-';
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray candidate(entry->d_name);
        struct stat info;
        // The entry is examined without following links, and it must be a folder owned by the
        // effective user. The first match in directory order is returned, and its mode is left for
        // openOwnFolder to check.
        if (candidate.size() == prefix.size() + 6 && candidate.startsWith(prefix)
            && ::fstatat(parent, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
            return candidate;
    }
    return {};
}

int openOwnFolder(int parent, const QByteArray& name, QString* why)
{
    // EEXIST is not a failure here: an existing entry of that name goes on to the checks below,
    // which decide whether it can be used.
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QCoreApplication::translate("WorkArea", "could not be made (%1)")
                   .arg(qt_error_string(errno));
        return -1;
    }
    // Opening relative to the parent's descriptor with O_NOFOLLOW ties every later check to the
    // folder actually opened, not to whatever the name may point to afterwards.
    const int own
        = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (own < 0) {
        // The open has already failed. This look at the entry, which does not follow links, only
        // chooses which reason to give: a link, or anything else.
        struct stat what;
        const bool link = ::fstatat(parent, name.constData(), &what, AT_SYMLINK_NOFOLLOW) == 0
                          && S_ISLNK(what.st_mode);
        *why = link ? QCoreApplication::translate("WorkArea", "is a link")
                    : QCoreApplication::translate("WorkArea", "is not a folder");
        return -1;
    }
    struct stat info;
    // The checks run on the open descriptor, not on the name, so they describe exactly the folder
    // that will be used.
    if (::fstat(own, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(own);
        *why = QCoreApplication::translate("WorkArea", "belongs to another user");
        return -1;
    }
    // Group or other write bits refuse the folder outright, since someone else may already have
    // put files in it. Read or execute bits alone are only taken away by the fchmod below.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        ::close(own);
        *why = QCoreApplication::translate("WorkArea", "can be written by other users");
        return -1;
    }
    // Ours, and nobody else could have written into it: it need not be shown either.
    if (info.st_mode & 0077)
        ::fchmod(own, 0700);
    return own;
}

} // namespace

QString SystemTempFolder()
{
    QString base = qEnvironmentVariable("TEMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    // A relative TEMP is made absolute against the current working folder before it is checked.
    if (!base.isEmpty())
        base = QDir(base).absolutePath();
    const QByteArray encoded = QFile::encodeName(base);
    struct stat info;
    // stat follows links, so a link that leads to a writable folder is accepted here.
    if (base.isEmpty() || ::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || ::access(encoded.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("/tmp");
    return base;
}

QString ProgramTempFolder()
{
    // With effective user 1000 and base "/tmp" this gives "/tmp/tollhaven-1000". The user number
    // gives each user a name of their own in a shared temporary folder.
    return WithTrailingSeparator(SystemTempFolder()) + QStringLiteral("tollhaven-")
           + QString::number(::geteuid());
}

PrivateFolder::PrivateFolder(const QString& folder)
{
    const QFileInfo shown(folder);
    const QString parent = shown.path();
    // The folders above are checked as they really are, links resolved.
    char* resolved = ::realpath(QFile::encodeName(parent).constData(), nullptr);
    if (!resolved)
        throw ProgramError(
            refusal(folder, QCoreApplication::translate("WorkArea", "could not be made (%1)")
                                .arg(qt_error_string(errno))));
    const QByteArray real(resolved);
    ::free(resolved);

    // The walk starts from a descriptor on "/" and opens each part relative to the one before with
    // O_NOFOLLOW. A link met during the walk therefore fails it rather than leading anywhere else.
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto closeFd = qScopeGuard([&fd] {
        if (fd >= 0)
            ::close(fd);
    });
    QByteArray walked = "/";
    // This check runs on every folder from "/" down to the parent. For example, /tmp with mode
    // 1777 owned by root passes because of its sticky bit, while a group-writable folder without
    // that bit is refused and named through `walked`.
    const auto checkAbove = [&] {
        struct stat info;
        // fd < 0 covers a failed open of "/" or of a part, such as one that turned into a link
        // after realpath.
        if (fd < 0 || ::fstat(fd, &info) != 0)
            throw ProgramError(
                refusal(folder, QCoreApplication::translate("WorkArea", "could not be checked")));
        const bool othersMayChange
            = (info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX);
        if (othersMayChange || (info.st_uid != 0 && info.st_uid != ::geteuid()))
            throw ProgramError(
                QCoreApplication::translate(
                    "WorkArea", "The temporary folder %1 lies in %2, which other users can change, "
                                "so nothing is run from it. Set TEMP to a folder of your own.")
                    .arg(folder, QFile::decodeName(walked)));
    };
    checkAbove();
    for (const QByteArray& part : real.split('/')) {
        if (part.isEmpty())
            continue;
        // Builds the path shown in messages: "/" plus "tmp" gives "/tmp", and then "/tmp/x".
        walked = walked.endsWith('/') ? walked + part : walked + '/' + part;
        const int next
            = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
        checkAbove();
    }

    // The folder of that name, or, when someone else has taken the name, a
    // fresh one beside it that nobody else can have taken: one of ours made
    // earlier (a crash may have left runs in it to clean up), else a new one.
    const QByteArray name = QFile::encodeName(shown.fileName());
    QString taken;
    // When the name cannot be used, `taken` keeps the reason so that the final message can report
    // it.
    int own = openOwnFolder(fd, name, &taken);
    if (own < 0) {
        const QByteArray earlier = earlierFreshFolder(fd, name);
        if (!earlier.isEmpty()) {
            QString why;
            // If a leftover fresh folder fails its checks, its reason is dropped and a new folder
            // is made below.
            own = openOwnFolder(fd, earlier, &why);
            if (own >= 0)
                m_fresh = QFile::decodeName(real + '/' + earlier);
        }
    }
    if (own < 0) {
        // The template goes through /proc/self/fd, so mkdtemp makes the folder inside the very
        // folder `fd` holds. It is not made in whatever the path names by then.
        QByteArray fresh
            = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd) + '/' + name + "-XXXXXX";
        if (!::mkdtemp(fresh.data()))
            throw ProgramError(refusal(
                folder, QCoreApplication::translate("WorkArea", "%1, and no folder could be made "
                                                                "beside it (%2)")
                            .arg(taken, qt_error_string(errno))));
        // Only the last part, the name with its six characters filled in, is opened again relative
        // to fd and checked like any other.
        const QByteArray freshName = fresh.mid(fresh.lastIndexOf('/') + 1);
        own = openOwnFolder(fd, freshName, &taken);
        if (own < 0)
            throw ProgramError(refusal(folder, taken));
        // The real path is kept so that the destructor can remove the fresh folder by name.
        m_fresh = QFile::decodeName(real + '/' + freshName);
    }
    m_fd = own;
    // With descriptor 7 the path is "/proc/self/fd/7", which reaches the folder through the held
    // descriptor. It works only while m_fd is open.
    m_path = QStringLiteral("/proc/self/fd/%1").arg(own);
}

// rmdir fails on a folder that is not empty. A fresh folder with runs still in it stays, for
// earlierFreshFolder to find next time.
PrivateFolder::~PrivateFolder()
{
    ::close(m_fd);
    // A fresh folder goes when it is empty, so that none pile up.
    if (!m_fresh.isEmpty())
        ::rmdir(QFile::encodeName(m_fresh).constData());
}

RunFolder::RunFolder(const QString& privateFolder)
{
    // Another program's clean-up may find the new folder before it is locked
    // and remove it; then a new one is made.
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QByteArray name
            = QFile::encodeName(WithTrailingSeparator(privateFolder) + kRunPrefix + "XXXXXX");
        // mkdtemp fills in the six X's with a name nobody else holds and makes the folder with
        // mode 0700.
        if (!::mkdtemp(name.data()))
            throw ProgramError(QCoreApplication::translate(
                                   "WorkArea", "A folder for the run could not be made in %1: %2")
                                   .arg(privateFolder, qt_error_string(errno)));
        const int fd = lockFolder(QFile::decodeName(name));
        struct stat info;
        // A link count of 0 means the folder was removed between mkdtemp and the lock, so the
        // descriptor leads nowhere. The next attempt then makes a new folder.
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            m_path = QFile::decodeName(name);
            m_lock = fd;
            QDir().mkdir(groups());
            QDir().mkdir(holding());
            return;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // Reached only after all five attempts have lost their folder or their lock.
    throw ProgramError(
        QCoreApplication::translate("WorkArea", "A folder for the run could not be locked in %1.")
            .arg(privateFolder));
}

RunFolder::~RunFolder()
{
    // Everything is removed while the lock is still held, so no clean-up elsewhere can lock the
    // folder during the removal.
    QDir(m_path).removeRecursively();
    ::close(m_lock);
}

QString RunFolder::holding() const
{
    return m_path + QStringLiteral("/holding");
}

QString RunFolder::groups() const
{
    return m_path + QStringLiteral("/groups");
}

QString RunFolder::job(int index) const
{
    // Index 3 gives m_path + "/job-3". jobInput and jobWork build their paths on this one.
    return m_path + QStringLiteral("/job-%1").arg(index);
}

QString RunFolder::jobInput(int index) const
{
    return job(index) + QStringLiteral("/input.pdf");
}

QString RunFolder::jobWork(int index) const
{
    return job(index) + QStringLiteral("/work");
}

QString RunFolder::ghostscript(int index) const
{
    return m_path + QStringLiteral("/gs-%1").arg(index);
}

void RunFolder::stageGhostscript(int index, const QStringList& staged, const QString& script)
{
    const QString folder = ghostscript(index);
    // mkdir fails when gs-N already exists, so the folder from a previous staging of the same
    // index has to be removed with removeGhostscript first.
    if (!QDir().mkdir(folder))
        throw ProgramError(QCoreApplication::translate("WorkArea", "could not be staged"));
    // Each runtime file is linked as "../name", relative to gs-N, so every job uses the one copy
    // staged directly in the run folder.
    for (const QString& name : staged)
        QFile::link(QStringLiteral("../") + name, folder + QLatin1Char('/') + name);
    // Ghostscript reads the private copy where it lies, and may write only
    // in its own folder.
    if (!QFile::link(QStringLiteral("../job-%1/input.pdf").arg(index),
                     folder + QStringLiteral("/current.pdf")))
        throw ProgramError(QCoreApplication::translate("WorkArea", "could not be staged"));
    // The script lies beside the folder, named gs-N followed by '.' and the script's name, not
    // inside the folder.
    const QString scriptFile = folder + QLatin1Char('.') + BatchScriptName();
    WriteTextFile(scriptFile, script);
    // Only the owner's read bit is left, set after the text has been written.
    QFile::setPermissions(scriptFile, QFileDevice::ReadOwner);
}

void RunFolder::removeGhostscript(int index) const
{
    QDir(ghostscript(index)).removeRecursively();
    // The script lies outside gs-N, so removing the folder alone would leave it behind.
    QFile::remove(ghostscript(index) + QLatin1Char('.') + BatchScriptName());
}

void RunFolder::clear() const
{
    const QDir run(m_path);
    // Hidden and system entries are listed too. Each is first removed as a file and, when that
    // fails, as a folder, so job folders, gs-N folders, scripts and staged files all go while the
    // lock stays.
    const QStringList names
        = run.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name == QLatin1String("holding") || name == QLatin1String("groups"))
            continue;
        const QString path = run.filePath(name);
        if (!QFile::remove(path))
            QDir(path).removeRecursively();
    }
}

void RemoveStaleRunFolders(const QString& privateFolder)
{
    const QDir folder(privateFolder);
    // NoSymLinks leaves out links named run-*, so only real folders are considered.
    const QStringList runs = folder.entryList({kRunPrefix + QLatin1Char('*')},
                                              QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& name : runs) {
        const QString path = folder.filePath(name);
        // A live run holds its lock, including this process's own RunFolder, so the lock fails and
        // that folder is skipped.
        const int fd = lockFolder(path);
        if (fd < 0)
            continue;
        // What the crashed run left running goes before its files do.
        EndRecordedGroups(path + QStringLiteral("/groups"), path);
        // The lock is released only after the folder and everything in it are gone.
        QDir(path).removeRecursively();
        ::close(fd);
    }
}

QStringList CopyPSFiles(const QString& programFolder, const QString& target)
{
    // An installed program stages the system's Ghostscript instead.
    if (!HasStagedGhostscript(programFolder))
        return StageSystemGhostscript(target);
    const QString source = programFolder + kPathSeparator + QStringLiteral("ps");
    QStringList failures;
    QStringList names;
    try {
        // A folder that cannot be listed yields its description as the only failure, and nothing
        // is copied.
        names = ListFolderFiles(DirectoryReader(), source, QStringLiteral("*.*"));
    } catch (const ProgramError& error) {
        return {error.description()};
    }
    for (const QString& name : std::as_const(names)) {
        if (name.startsWith(QLatin1Char('~')))
            continue;
        const QString from = source + kPathSeparator + name;
        const QString to = target + kPathSeparator + name;
        // The old target is removed first because QFile::copy will not overwrite an existing file.
        QFile::remove(to);
        QFile file(from);
        if (!file.copy(to))
            failures.append(
                QCoreApplication::translate("WorkArea", "%1 could not be copied to %2: %3")
                    .arg(from, to, file.errorString()));
    }
    return failures;
}
