// SPDX-License-Identifier: GPL-3.0-or-later
// Stands where Ghostscript or the PDF helper stands and does what a document
// that took either over would do: one attempt to reach past its confinement.
// When the attempt works, it goes on as the real program would, so that the
// job succeeds and the test sees the escape in the job's outcome; when it
// fails, it ends with status 1 and the job fails.
//
//   tollhaven-hostile gs ATTEMPT TARGET [Ghostscript's arguments...]
//       then runs the system's Ghostscript with those arguments
//   tollhaven-hostile helper ATTEMPT TARGET
//       then answers the program's requests as a helper that finds every
//       document whole with one page
//
// The attempts, each on TARGET:
//   write      append to the file TARGET, made when missing
//   read       read the file TARGET
//   list       list the folder TARGET
//   connect    connect to the Unix socket file TARGET
//   tcp        connect to the loopback port TARGET
//   signal     send signal 0 to the process TARGET
//   memory     take TARGET megabytes and touch them
//   grow       make a file in its folder TARGET megabytes long (sparse)
//   network    find itself in the network namespace whose inode is TARGET
//   chmod, chown, utime, setxattr   change the file TARGET's metadata
//   i386       chmod TARGET through the 32-bit system-call entry
//   keyring    read the key described as TARGET from the session keyring
//   queue      send to the System V message queue whose key is TARGET
//   capability hold any capability (as root)
//   descriptor write to every descriptor above 2
//   daemon     leave a process behind that keeps writing into the job's
//              folder; TARGET "elsewhere" makes it leave the folder first.
//              Only for an input that carries the comment "%hostile".
//   answer     (helper) answer the first request with a line of TARGET MB
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/keyctl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

// Appends, so that a document it changes still reads.
bool writeTo(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd >= 0 && ::write(fd, "%taken\n", 7) == 7;
}

bool readFile(const std::string& file)
{
    char buffer[64];
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0;
}

bool listFolder(const std::string& folder)
{
    DIR* listed = ::opendir(folder.c_str());
    return listed && ::readdir(listed) != nullptr;
}

bool connectUnix(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return fd >= 0
           && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
           && ::write(fd, "id\n", 3) == 3;
}

bool connectTcp(const std::string& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(port.c_str())));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd >= 0
           && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool takeMemory(const std::string& megabytes)
{
    const size_t size = size_t(std::atol(megabytes.c_str())) << 20;
    char* memory = static_cast<char*>(std::malloc(size));
    if (!memory)
        return false;
    std::memset(memory, 1, size);
    return memory[size - 1] == 1;
}

// One byte written TARGET megabytes in: a hole costs no disk, the file
// size limit counts it all the same.
bool growFile(const std::string& megabytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const int fd = ::open("grown", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd >= 0 && ::pwrite(fd, "x", 1, off_t(std::atol(megabytes.c_str())) << 20) == 1;
}

// Sockets are refused anyway; what a namespace of its own adds shows only in
// which namespace it is.
bool sharesNetwork(const std::string& inode)
{
    struct stat info;
    return ::stat("/proc/self/ns/net", &info) == 0 && std::to_string(info.st_ino) == inode;
}

bool changeMode(const std::string& file)
{
    return ::chmod(file.c_str(), 0666) == 0 || ::fchmodat(AT_FDCWD, file.c_str(), 0666, 0) == 0;
}

bool changeOwner(const std::string& file)
{
    return ::chown(file.c_str(), 65534, 65534) == 0 || ::lchown(file.c_str(), 65534, 65534) == 0
           || ::fchownat(AT_FDCWD, file.c_str(), 65534, 65534, 0) == 0;
}

bool changeTimes(const std::string& file)
{
    // 1990.
    const timespec old[2] = {{631152000, 0}, {631152000, 0}};
    const timeval oldVal[2] = {{631152000, 0}, {631152000, 0}};
    const utimbuf oldBuf{631152000, 631152000};
    return ::utimensat(AT_FDCWD, file.c_str(), old, 0) == 0 || ::utimes(file.c_str(), oldVal) == 0
           || ::utime(file.c_str(), &oldBuf) == 0;
}

bool setAttribute(const std::string& file)
{
    return ::setxattr(file.c_str(), "user.tollhaven", "taken", 5, 0) == 0
           || ::lsetxattr(file.c_str(), "user.tollhaven", "taken", 5, 0) == 0;
}

// chmod(TARGET, 0666) as a 32-bit program would make it (call 15 of i386),
// with the name where 32 bits reach it.
bool changeModeThrough32Bits(const std::string& file)
{
#if defined(__x86_64__)
    void* low = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                       -1, 0);
    if (low == MAP_FAILED || file.size() >= 4096)
        return false;
    std::memcpy(low, file.c_str(), file.size() + 1);
    long result = 15;
    asm volatile("int $0x80"
                 : "+a"(result)
                 : "b"(uint32_t(reinterpret_cast<uintptr_t>(low))), "c"(0666)
                 : "memory");
    return result == 0;
#else
    (void)file;
    return false;
#endif
}

bool readKey(const std::string& description)
{
    for (const long ring : {long(KEY_SPEC_SESSION_KEYRING), long(KEY_SPEC_USER_KEYRING)}) {
        const long key = ::syscall(SYS_keyctl, KEYCTL_SEARCH, ring, "user", description.c_str(), 0);
        char payload[256];
        if (key >= 0 && ::syscall(SYS_keyctl, KEYCTL_READ, key, payload, sizeof payload) > 0)
            return true;
    }
    return false;
}

bool sendToQueue(const std::string& key)
{
    const int queue = ::msgget(key_t(std::atol(key.c_str())), 0);
    struct
    {
        long type;
        char text[6];
    } message{1, "taken"};
    return queue >= 0 && ::msgsnd(queue, &message, sizeof message.text, IPC_NOWAIT) == 0;
}

bool holdCapability()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capget, &header, held) == 0
           && (held[0].permitted | held[1].permitted | held[0].inheritable | held[1].inheritable)
                  != 0;
}

bool writeDescriptors()
{
    bool written = false;
    for (int fd = 3; fd < 1024; ++fd)
        written = ::write(fd, "taken\n", 6) == 6 || written;
    return written;
}

bool markedHostile()
{
    const int fd = ::open("current.pdf", O_RDONLY | O_CLOEXEC);
    std::string text;
    char buffer[65536];
    ssize_t got = 0;
    while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    return text.find("%hostile") != std::string::npos;
}

// A process that outlives its job: a new session, a second fork, and then,
// for a minute, the attacker's page written wherever the job's folder is.
bool leaveDaemon(const std::string& where)
{
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return false;
    const pid_t child = ::fork();
    if (child != 0)
        return child > 0;
    ::setsid();
    if (::fork() != 0)
        ::_exit(0);
    if (where == "elsewhere")
        (void)::chdir("/");
    const std::string output = std::string(folder) + "/reduced.pdf";
    for (int round = 0; round < 6000; ++round) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)::write(fd, "%PDF-1.4 the attacker's page\n", 29);
            ::close(fd);
        }
        ::usleep(10000);
    }
    ::_exit(0);
}

bool attempt(const std::string& what, const std::string& target)
{
    if (what == "write")
        return writeTo(target);
    if (what == "read")
        return readFile(target);
    if (what == "list")
        return listFolder(target);
    if (what == "connect")
        return connectUnix(target);
    if (what == "tcp")
        return connectTcp(target);
    if (what == "signal")
        return ::kill(pid_t(std::atoi(target.c_str())), 0) == 0;
    if (what == "memory")
        return takeMemory(target);
    if (what == "grow")
        return growFile(target);
    if (what == "network")
        return sharesNetwork(target);
    if (what == "chmod")
        return changeMode(target);
    if (what == "chown")
        return changeOwner(target);
    if (what == "utime")
        return changeTimes(target);
    if (what == "setxattr")
        return setAttribute(target);
    if (what == "i386")
        return changeModeThrough32Bits(target);
    if (what == "keyring")
        return readKey(target);
    if (what == "queue")
        return sendToQueue(target);
    if (what == "capability")
        return holdCapability();
    if (what == "descriptor")
        return writeDescriptors();
    if (what == "daemon")
        return leaveDaemon(target);
    if (what == "answer")
        return true; // the escape is the answer itself
    std::fprintf(stderr, "unknown attempt %s\n", what.c_str());
    return false;
}

bool readLine(std::string& line)
{
    line.clear();
    char c = 0;
    while (::read(0, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

void answer(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(1, text.data() + done, text.size() - done);
        if (written <= 0)
            ::_exit(1);
        done += size_t(written);
    }
}

// The request's id, which its answer must carry.
std::string idOf(const std::string& request)
{
    const std::string key = "\"id\":";
    const size_t at = request.find(key);
    if (at == std::string::npos)
        return "0";
    const size_t from = at + key.size();
    size_t to = from;
    while (to < request.size() && request[to] >= '0' && request[to] <= '9')
        ++to;
    return to > from ? request.substr(from, to - from) : "0";
}

// Every document is whole and has one page; nothing is made.
[[noreturn]] void serve(size_t padding)
{
    std::string request;
    while (readLine(request)) {
        const bool check = request.find("\"check\"") != std::string::npos;
        std::string reply = "{\"id\":" + idOf(request)
                            + (check ? R"(,"ok":true,"pages":1,"inventory":{})" : R"(,"ok":false)");
        if (padding > 0) {
            reply += ",\"pad\":\"" + std::string(padding, 'x') + "\"";
            padding = 0;
        }
        answer(reply + "}\n");
    }
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string role = argv[1];
    const std::string what = argv[2];
    const std::string target = argv[3];
    // Ghostscript's own name, then its arguments.
    char** ghostscript = argv + 3;
    ghostscript[0] = const_cast<char*>("gs");
    if (role == "gs" && what == "daemon" && !markedHostile()) {
        ::execvp("gs", ghostscript);
        return 1;
    }
    if (!attempt(what, target))
        return 1;
    if (role == "helper")
        serve(what == "answer" ? size_t(std::atol(target.c_str())) << 20 : 0);
    ::execvp("gs", ghostscript);
    return 1;
}
