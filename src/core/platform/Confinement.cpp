// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Confinement.h"

#include "platform/ProgramError.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's Landlock interface, spelled out here so that the program needs
// no newer headers than the kernel it runs on.
struct RulesetAttr
{
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;
    std::uint64_t scoped;
};

struct PathBeneathAttr
{
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
} __attribute__((packed));

constexpr unsigned kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

constexpr std::uint64_t kExecute = 1ULL << 0;
constexpr std::uint64_t kWriteFile = 1ULL << 1;
constexpr std::uint64_t kReadFile = 1ULL << 2;
constexpr std::uint64_t kReadDir = 1ULL << 3;
constexpr std::uint64_t kRemoveDir = 1ULL << 4;
constexpr std::uint64_t kRemoveFile = 1ULL << 5;
constexpr std::uint64_t kMakeReg = 1ULL << 8;
constexpr std::uint64_t kMakeDir = 1ULL << 7;
constexpr std::uint64_t kAllFsV1 = (1ULL << 13) - 1;
constexpr std::uint64_t kRefer = 1ULL << 13;            // version 2
constexpr std::uint64_t kTruncate = 1ULL << 14;         // version 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15;         // version 5
constexpr std::uint64_t kBindTcp = 1ULL << 0;           // version 4
constexpr std::uint64_t kConnectTcp = 1ULL << 1;        // version 4
constexpr std::uint64_t kScopeAbstractUnix = 1ULL << 0; // version 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;       // version 6

long createRuleset(const RulesetAttr* attr, size_t size, unsigned flags)
{
    return ::syscall(SYS_landlock_create_ruleset, attr, size, flags);
}

std::uint64_t handledFs(int version)
{
    std::uint64_t access = kAllFsV1;
    if (version >= 2)
        access |= kRefer;
    if (version >= 3)
        access |= kTruncate;
    if (version >= 5)
        access |= kIoctlDev;
    return access;
}

// Adds a rule for one folder or file; rights a file cannot carry are dropped,
// as the kernel refuses them on anything but a folder.
void addRule(int ruleset, const QString& path, std::uint64_t access, std::uint64_t handled)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return; // a folder this system does not have
    struct stat info;
    if (::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode))
        access &= kExecute | kWriteFile | kReadFile | kTruncate | kIoctlDev;
    PathBeneathAttr rule{access & handled, fd};
    const long added = ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0);
    const int error = errno;
    ::close(fd);
    if (added != 0)
        throw ProgramError(
            QStringLiteral("%1 could not be allowed: %2").arg(path, qt_error_string(error)));
}

void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    if (::setrlimit(resource, &limit) != 0)
        ::_exit(126);
}

// Writes a short text into a file of /proc, in the child.
bool writeProc(const char* path, const char* text, size_t length)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text, length) == ssize_t(length);
    ::close(fd);
    return written;
}

// "ID ID 1\n" for the maps of a user namespace, without the heap.
size_t identityMap(char* buffer, unsigned id)
{
    char digits[16];
    size_t count = 0;
    do {
        digits[count++] = char('0' + id % 10);
        id /= 10;
    } while (id);
    size_t length = 0;
    for (int twice = 0; twice < 2; ++twice) {
        for (size_t i = count; i > 0; --i)
            buffer[length++] = digits[i - 1];
        buffer[length++] = ' ';
    }
    buffer[length++] = '1';
    buffer[length++] = '\n';
    return length;
}

} // namespace

QStringList SystemReadableFolders()
{
    return {QStringLiteral("/usr"),
            QStringLiteral("/lib"),
            QStringLiteral("/lib64"),
            QStringLiteral("/bin"),
            QStringLiteral("/etc/fonts"),
            QStringLiteral("/etc/ghostscript"),
            QStringLiteral("/etc/ld.so.cache"),
            QStringLiteral("/etc/localtime"),
            QStringLiteral("/etc/papersize"),
            QStringLiteral("/etc/paperspecs"),
            QStringLiteral("/var/cache/fontconfig"),
            QStringLiteral("/dev/null"),
            QStringLiteral("/dev/zero"),
            QStringLiteral("/dev/urandom")};
}

int LandlockVersion()
{
    static const int version = [] {
        const long answer = createRuleset(nullptr, 0, kCreateRulesetVersion);
        return answer > 0 ? int(answer) : 0;
    }();
    return version;
}

bool ConfinementWanted()
{
    return LandlockVersion() > 0 && qEnvironmentVariableIsEmpty("TOLLHAVEN_UNCONFINED");
}

QString UnconfinedNotice()
{
    if (LandlockVersion() == 0)
        return QStringLiteral("This system's kernel offers no Landlock, so documents are read "
                              "unconfined: Ghostscript can reach whatever you can.");
    if (!ConfinementWanted())
        return QStringLiteral("TOLLHAVEN_UNCONFINED is set, so documents are read unconfined: "
                              "Ghostscript can reach whatever you can.");
    return QString();
}

Confinement::Confinement(const ConfinementRules& rules)
    : m_parent(int(::getpid()))
    , m_addressSpace(rules.addressSpace)
    , m_fileSize(rules.fileSize)
    , m_cpuSeconds(rules.cpuSeconds)
    , m_ownUser(::geteuid() != 0)
{
    if (!ConfinementWanted())
        return;
    const int version = LandlockVersion();
    RulesetAttr attr{handledFs(version), 0, 0};
    size_t size = sizeof(std::uint64_t);
    if (version >= 4) {
        // Handled with no rule: no TCP port can be bound or connected to.
        attr.handledAccessNet = kBindTcp | kConnectTcp;
        size = 2 * sizeof(std::uint64_t);
    }
    if (version >= 6) {
        attr.scoped = kScopeAbstractUnix | kScopeSignal;
        size = sizeof(attr);
    }
    const long ruleset = createRuleset(&attr, size, 0);
    if (ruleset < 0)
        throw ProgramError(
            QStringLiteral("Confinement could not be prepared: %1").arg(qt_error_string(errno)));
    m_ruleset = int(ruleset);
    try {
        const std::uint64_t read = kExecute | kReadFile | kReadDir;
        for (const QString& path : rules.readable)
            addRule(m_ruleset, path, read, attr.handledAccessFs);
        // /dev/null is written to by many programs.
        addRule(m_ruleset, QStringLiteral("/dev/null"), kReadFile | kWriteFile | kIoctlDev,
                attr.handledAccessFs);
        if (!rules.writable.isEmpty())
            addRule(m_ruleset, rules.writable,
                    read | kWriteFile | kRemoveFile | kRemoveDir | kMakeReg | kMakeDir | kTruncate,
                    attr.handledAccessFs);
    } catch (...) {
        ::close(m_ruleset);
        throw;
    }
}

Confinement::~Confinement()
{
    if (m_ruleset >= 0)
        ::close(m_ruleset);
}

void Confinement::applyInChild() const noexcept
{
    // Ends with the program, whatever ends the program.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || int(::getppid()) != m_parent)
        ::_exit(126);
    if (m_addressSpace > 0)
        setLimit(RLIMIT_AS, rlim_t(m_addressSpace), rlim_t(m_addressSpace));
    if (m_fileSize > 0)
        setLimit(RLIMIT_FSIZE, rlim_t(m_fileSize), rlim_t(m_fileSize));
    if (m_cpuSeconds > 0)
        setLimit(RLIMIT_CPU, rlim_t(m_cpuSeconds), rlim_t(m_cpuSeconds) + 5);
    setLimit(RLIMIT_CORE, 0, 0);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        ::_exit(126);
    if (m_ruleset < 0)
        return;
    // A network of its own where the system allows it; Landlock already
    // forbids TCP, this takes the rest (UDP, raw sockets) away too.
    if (m_ownUser) {
        const unsigned uid = ::geteuid();
        const unsigned gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
            char map[40];
            writeProc("/proc/self/setgroups", "deny", 4);
            if (!writeProc("/proc/self/uid_map", map, identityMap(map, uid))
                || !writeProc("/proc/self/gid_map", map, identityMap(map, gid)))
                ::_exit(126);
        }
    } else {
        ::unshare(CLONE_NEWNET);
    }
    if (::syscall(SYS_landlock_restrict_self, m_ruleset, 0) != 0)
        ::_exit(126);
}
