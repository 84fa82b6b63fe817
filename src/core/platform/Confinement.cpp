// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Confinement.h"

#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/keyctl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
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
        throw ProgramError(QCoreApplication::translate("Confinement", "%1 could not be allowed: %2")
                               .arg(path, qt_error_string(error)));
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

// What the filter refuses with EPERM: neither Ghostscript nor the helper
// needs any of it (measured over real documents at every preset), and each
// reaches past what Landlock covers: a socket file leads to whatever listens
// on it (a terminal multiplexer, a session bus, a display); a file's mode,
// owner, times and extended attributes are not Landlock's; keyrings, other
// processes' memory, io_uring (which makes the same calls unseen), new
// sessions and groups (which leave the group the program ends), and new
// processes (which could outlive the job). A number stands in for a call this
// libseccomp does not know yet; new calls have the same number everywhere.
struct Refused
{
    const char* name;
    int number;
};
constexpr Refused kRefused[] = {
    {"socket", 0},           {"socketpair", 0},      {"connect", 0},
    {"chmod", 0},            {"fchmod", 0},          {"fchmodat", 0},
    {"fchmodat2", 452},      {"chown", 0},           {"fchown", 0},
    {"lchown", 0},           {"fchownat", 0},        {"utime", 0},
    {"utimes", 0},           {"utimensat", 0},       {"futimesat", 0},
    {"setxattr", 0},         {"lsetxattr", 0},       {"fsetxattr", 0},
    {"setxattrat", 463},     {"removexattr", 0},     {"lremovexattr", 0},
    {"fremovexattr", 0},     {"removexattrat", 466}, {"keyctl", 0},
    {"add_key", 0},          {"request_key", 0},     {"ptrace", 0},
    {"process_vm_readv", 0}, {"process_vm_writev", 0}, {"io_uring_setup", 0},
    {"io_uring_enter", 0},   {"io_uring_register", 0}, {"setsid", 0},
    {"setpgid", 0},          {"fork", 0},            {"vfork", 0},
};

int systemCall(const Refused& call)
{
    const int number = seccomp_syscall_resolve_name(call.name);
    return number == __NR_SCMP_ERROR ? call.number : number;
}

// Builds the filter with libseccomp and returns it as the kernel takes it,
// so that the child only hands it over. Calls of another architecture (i386
// through int 0x80, x32) end the process: their numbers would slip past the
// list.
std::vector<std::uint64_t> systemCallFilter()
{
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        throw ProgramError(QCoreApplication::translate(
            "Confinement", "The system-call filter could not be prepared."));
    const auto release = qScopeGuard([filter] { seccomp_release(filter); });
    int failed = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    for (const Refused& call : kRefused) {
        const int number = systemCall(call);
        if (failed == 0 && number != __NR_SCMP_ERROR && number != 0)
            failed = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), number, 0);
    }
    // Threads only: a clone without CLONE_THREAD is a new process. clone3
    // keeps its flags where a filter cannot read them; told it is missing,
    // the C library makes its threads with clone.
    if (failed == 0)
        failed = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                  SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    if (failed == 0)
        failed = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    const int memory = failed == 0 ? ::memfd_create("tollhaven-filter", MFD_CLOEXEC) : -1;
    if (memory < 0)
        throw ProgramError(QCoreApplication::translate(
            "Confinement", "The system-call filter could not be prepared."));
    const auto closeMemory = qScopeGuard([memory] { ::close(memory); });
    std::vector<std::uint64_t> program;
    static_assert(sizeof(sock_filter) == sizeof(std::uint64_t));
    struct stat size;
    if (seccomp_export_bpf(filter, memory) == 0 && ::fstat(memory, &size) == 0
        && size.st_size > 0 && size.st_size % sizeof(sock_filter) == 0) {
        program.resize(size_t(size.st_size) / sizeof(sock_filter));
        const ssize_t wanted = size.st_size;
        if (::pread(memory, program.data(), size_t(wanted), 0) == wanted)
            return program;
    }
    throw ProgramError(QCoreApplication::translate(
        "Confinement", "The system-call filter could not be prepared."));
}

// Every capability gone for good, as root has them: the bounding set (so that
// exec gives none back), the ambient set, then the rest.
void dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, held) != 0)
        ::_exit(126);
    // None to lose (a user's process outside a user namespace): the bounding
    // set cannot be dropped without one, and no-new-privileges keeps exec
    // from giving any.
    if ((held[0].permitted | held[1].permitted) == 0)
        return;
    for (int capability = 0; capability < 64; ++capability) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
            if (errno == EINVAL)
                break; // past the last one this kernel knows
            ::_exit(126);
        }
    }
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        ::_exit(126);
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0)
        ::_exit(126);
}

// Marks every descriptor above the standard three to be closed by exec; the
// ones the child still uses until then (the Landlock rules, the pipe that
// tells the parent whether exec worked) stay open until that moment.
void closeInheritedOnExec()
{
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: one by one.
    rlimit open{};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0)
        ::_exit(126);
    const int last = int(std::min<rlim_t>(open.rlim_cur, 1 << 20));
    for (int fd = 3; fd < last; ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The first process of a fresh process namespace: it only waits, in a
// process group of its own and with none of the child's descriptors, for the
// child (`child`, a descriptor of it) to end. Every process the child starts
// is born in the namespace, and when the first process goes, right after the
// child, the kernel ends every process in it, wherever it went and whatever
// group or session it made. The child's death signal cannot be
// relied on here: a confined child may not signal outside its confinement.
//
// A fork would copy the page tables of the whole program (QProcess runs the
// child in the program's own memory until exec) and cost more than the rest
// of the set-up together. So the first process shares that memory instead,
// and therefore touches none of it: it runs the few instructions below from
// registers, with every signal blocked, uses only a page mapped for it (its
// poll record and, should the kernel ever need one, its stack), and unmaps
// that page as it ends. Its own group keeps the end of the child's group
// from killing it before it has given the page back.
#if defined(__x86_64__)
void startHolder(int child) noexcept
{
    constexpr long kPage = 4096;
    const long mapped = ::syscall(SYS_mmap, nullptr, kPage, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == -1)
        ::_exit(126);
    auto* ended = reinterpret_cast<pollfd*>(mapped);
    ended->fd = child;
    ended->events = POLLIN;
    // Blocked in the first process for good: no handler of the program's may
    // ever run there. Whatever kills it ends the namespace, as it should.
    const std::uint64_t all = ~std::uint64_t(0);
    std::uint64_t before = 0;
    if (::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &before, sizeof all) != 0)
        ::_exit(126);
    long result = SYS_clone;
    register long flags asm("rdi") = CLONE_VM; // no exit signal: plain wait() never sees it
    register long stack asm("rsi") = mapped + kPage;
    register long parentTid asm("rdx") = 0;
    register long childTid asm("r10") = 0;
    register long tls asm("r8") = 0;
    register long fd asm("r12") = child;
    register long page asm("r13") = mapped;
    register long length asm("r14") = kPage;
    asm volatile("syscall\n\t"
                 "test %%rax, %%rax\n\t"
                 "jnz 2f\n\t"
                 // The first process: every descriptor but the child's closed,
                 "mov %[closeRange], %%eax\n\t"
                 "xor %%edi, %%edi\n\t"
                 "lea -1(%%r12), %%rsi\n\t"
                 "xor %%edx, %%edx\n\t"
                 "syscall\n\t"
                 "mov %[closeRange], %%eax\n\t"
                 "lea 1(%%r12), %%rdi\n\t"
                 "mov $-1, %%esi\n\t"
                 "xor %%edx, %%edx\n\t"
                 "syscall\n\t"
                 // a group of its own,
                 "mov %[setpgid], %%eax\n\t"
                 "xor %%edi, %%edi\n\t"
                 "xor %%esi, %%esi\n\t"
                 "syscall\n\t"
                 // then a wait for the child's end,
                 "1:\n\t"
                 "mov %[poll], %%eax\n\t"
                 "mov %%r13, %%rdi\n\t"
                 "mov $1, %%esi\n\t"
                 "mov $-1, %%edx\n\t"
                 "syscall\n\t"
                 "cmp %[interrupted], %%rax\n\t"
                 "je 1b\n\t"
                 // and its page given back before it ends.
                 "mov %[munmap], %%eax\n\t"
                 "mov %%r13, %%rdi\n\t"
                 "mov %%r14, %%rsi\n\t"
                 "syscall\n\t"
                 "mov %[exit], %%eax\n\t"
                 "xor %%edi, %%edi\n\t"
                 "syscall\n\t"
                 "ud2\n\t"
                 "2:"
                 : "+a"(result)
                 : "r"(flags), "r"(stack), "r"(parentTid), "r"(childTid), "r"(tls), "r"(fd),
                   "r"(page), "r"(length), [closeRange] "i"(SYS_close_range),
                   [setpgid] "i"(SYS_setpgid), [poll] "i"(SYS_poll), [interrupted] "i"(-EINTR),
                   [munmap] "i"(SYS_munmap), [exit] "i"(SYS_exit)
                 : "rcx", "r11", "memory");
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, sizeof before);
    if (result < 0) {
        ::syscall(SYS_munmap, mapped, kPage);
        ::_exit(126);
    }
}
#else
// Elsewhere a plain fork, whose copy of the memory is the first process's own.
void startHolder(int child) noexcept
{
    const pid_t first = ::_Fork();
    if (first < 0)
        ::_exit(126);
    if (first > 0)
        return;
    ::syscall(SYS_close_range, 0U, unsigned(child - 1), 0U);
    ::syscall(SYS_close_range, unsigned(child + 1), ~0U, 0U);
    ::setpgid(0, 0);
    pollfd ended{child, POLLIN, 0};
    while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}
#endif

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
            // Whether and how large transparent huge pages are given: the C
            // library's allocator reads them before it asks for such pages.
            QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"),
            QStringLiteral("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size"),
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
        return QCoreApplication::translate(
            "Confinement", "This system's kernel offers no Landlock, so documents are read "
                           "unconfined: Ghostscript can reach whatever you can.");
    if (!ConfinementWanted())
        return QCoreApplication::translate(
            "Confinement", "TOLLHAVEN_UNCONFINED is set, so documents are read unconfined: "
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
            QCoreApplication::translate("Confinement", "Confinement could not be prepared: %1")
                .arg(qt_error_string(errno)));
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
        // The same for every process: built once.
        static const std::vector<std::uint64_t> filter = systemCallFilter();
        m_filter = filter;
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
    if (m_ruleset >= 0) {
        // A network, an IPC and a process namespace for its children where
        // the system allows them (as root directly, else through a user
        // namespace). Landlock already forbids TCP, the network takes UDP and
        // raw sockets away too; the IPC namespace the user's message queues,
        // semaphores and shared memory segments; the process namespace ends
        // whatever the child might leave behind.
        bool ownProcesses = false;
        if (m_ownUser) {
            const unsigned uid = ::geteuid();
            const unsigned gid = ::getegid();
            // A kernel without IPC namespaces still gives the others.
            constexpr int kOwn = CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWPID;
            if (::unshare(kOwn | CLONE_NEWIPC) == 0 || ::unshare(kOwn) == 0) {
                char map[40];
                writeProc("/proc/self/setgroups", "deny", 4);
                if (!writeProc("/proc/self/uid_map", map, identityMap(map, uid))
                    || !writeProc("/proc/self/gid_map", map, identityMap(map, gid)))
                    ::_exit(126);
                ownProcesses = true;
            }
        } else {
            ::unshare(CLONE_NEWNET);
            ::unshare(CLONE_NEWIPC);
            ownProcesses = ::unshare(CLONE_NEWPID) == 0;
        }
        if (ownProcesses) {
            // Never 0 (the standard three are open): the first process
            // closes every descriptor below and above it.
            const int child = int(::syscall(SYS_pidfd_open, ::getpid(), 0U));
            if (child <= 0)
                ::_exit(126);
            startHolder(child);
            ::close(child);
        }
    }
    applyHygiene();
    if (m_ruleset >= 0)
        applyConfinement();
}

void Confinement::applyHygiene() const noexcept
{
    closeInheritedOnExec();
    // A fresh session keyring of its own: the user's keys stay out of reach.
    if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS)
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
}

void Confinement::applyConfinement() const noexcept
{
    dropCapabilities();
    if (::syscall(SYS_landlock_restrict_self, m_ruleset, 0) != 0)
        ::_exit(126);
    // Last: the filter refuses calls the steps above make.
    sock_fprog program{static_cast<unsigned short>(m_filter.size()),
                       reinterpret_cast<sock_filter*>(const_cast<std::uint64_t*>(m_filter.data()))};
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
        ::_exit(126);
}
