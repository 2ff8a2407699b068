#include "Platform/Wayland/PipeReaders.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Platform::Wayland {

namespace {

// A chain of parents longer than this is not followed further.
constexpr int deepestParent = 64;
// How often the processes are looked through for the pipe's holder, and the pause between.
constexpr int holderPasses = 3;
constexpr int holderRetryMicroseconds = 2000;

std::string procPath(pid_t pid, const char* rest = "") {
    return "/proc/" + std::to_string(pid) + rest;
}

// Whose the open file behind each descriptor of `pid` is ("pipe:[123]", "socket:[456]"), one call
// per descriptor; stops early when `visit` returns true. False when the process cannot be looked
// into (gone, another user's, or not to be inspected).
template <typename Visit> bool forEachOpenFile(pid_t pid, Visit visit) {
    const std::string fdDir = procPath(pid, "/fd");
    DIR* dir = opendir(fdDir.c_str());
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[64];
        const ssize_t n = readlinkat(dirfd(dir), entry->d_name, target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        if (visit(entry->d_name, target))
            break;
    }
    closedir(dir);
    return true;
}

// Whether descriptor `fd` of `pid` is open for reading only (a pipe's read end).
bool openForReading(pid_t pid, const char* fd) {
    FILE* info = std::fopen((procPath(pid, "/fdinfo/") + fd).c_str(), "re");
    if (!info)
        return false;
    char line[128];
    bool reading = false;
    while (std::fgets(line, sizeof line, info)) {
        if (std::strncmp(line, "flags:", 6) == 0) {
            reading = (std::strtoul(line + 6, nullptr, 8) & O_ACCMODE) == O_RDONLY;
            break;
        }
    }
    std::fclose(info);
    return reading;
}

bool holdsReadEnd(pid_t pid, const std::string& pipeName) {
    bool holds = false;
    forEachOpenFile(pid, [&](const char* fd, const char* target) {
        holds = pipeName == target && openForReading(pid, fd);
        return holds;
    });
    return holds;
}

pid_t parentOf(pid_t pid) {
    FILE* stat = std::fopen(procPath(pid, "/stat").c_str(), "re");
    if (!stat)
        return 0;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // "pid (command) state ppid ...": the command may hold anything, so look after its last ')'.
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    int parent = 0;
    if (!end || std::sscanf(end + 1, " %*c %d", &parent) != 1)
        return 0;
    return parent;
}

std::unordered_set<ino_t> socketsOf(pid_t pid) {
    std::unordered_set<ino_t> sockets;
    forEachOpenFile(pid, [&](const char*, const char* target) {
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1)
            sockets.insert(ino_t(inode));
        return false;
    });
    return sockets;
}

struct UnixSocket {
    ino_t peer = 0;
    std::string name;
};

// Every Unix socket of the system with its peer and address, as the kernel's socket diagnostics
// report them. Empty where they are not offered.
std::unordered_map<ino_t, UnixSocket> unixSockets() {
    std::unordered_map<ino_t, UnixSocket> sockets;
    const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0)
        return sockets;
    const timeval bound{1, 0};
    setsockopt(diag, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = AF_UNIX;
    query.request.udiag_states = ~0u;
    query.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(diag, &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        close(diag);
        return sockets;
    }
    alignas(nlmsghdr) char buffer[32768];
    for (bool done = false; !done;) {
        ssize_t left = recv(diag, buffer, sizeof buffer, 0);
        if (left <= 0)
            break;
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
            UnixSocket socket;
            int attributesLength = int(header->nlmsg_len - NLMSG_LENGTH(sizeof *message));
            for (auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(message) + 1);
                 RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
                if (attribute->rta_type == UNIX_DIAG_NAME)
                    socket.name.assign(static_cast<const char*>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute));
                else if (attribute->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attribute) >= sizeof(uint32_t))
                    socket.peer = *static_cast<const uint32_t*>(RTA_DATA(attribute));
            }
            sockets.emplace(ino_t(message->udiag_ino), std::move(socket));
        }
    }
    close(diag);
    return sockets;
}

} // namespace

PipeReaders::PipeReaders(int connection) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0)
        m_compositor = peer.pid;
    struct stat socket {};
    if (fstat(connection, &socket) == 0)
        m_connection = socket.st_ino;
}

PipeReaders::Found PipeReaders::find(int pipeWriteEnd) const {
    Found found;
    struct stat pipe {};
    if (fstat(pipeWriteEnd, &pipe) != 0)
        return found;
    const std::string pipeName = "pipe:[" + std::to_string(pipe.st_ino) + "]";
    const pid_t self = getpid();
    // A process that moves the pipe to another descriptor (a child making it its input) can do so
    // while its descriptors are being listed, and show it under neither: the holder is looked for
    // again a moment later before it is given up.
    pid_t holder = 0;
    for (int pass = 0; pass < holderPasses && holder == 0; ++pass) {
        if (pass > 0)
            usleep(useconds_t(holderRetryMicroseconds));
        if (m_compositor > 0 && holdsReadEnd(m_compositor, pipeName)) {
            found.reader = PasteboardRead::Reader::compositor;
            return found;
        }
        if (DIR* proc = opendir("/proc")) {
            while (dirent* entry = readdir(proc)) {
                const pid_t pid = pid_t(std::atoi(entry->d_name));
                if (pid > 0 && pid != self && pid != m_compositor && holdsReadEnd(pid, pipeName)) {
                    holder = pid;
                    break;
                }
            }
            closedir(proc);
        }
    }
    if (holder == 0) {
        // Only processes that may not be looked into hold it. Where the compositor is one of them (a
        // compositor may forbid inspection), it is the likely reader: programs rarely do so.
        if (m_compositor > 0 && !forEachOpenFile(m_compositor, [](const char*, const char*) { return true; }))
            found.reader = PasteboardRead::Reader::compositor;
        return found;
    }

    // The program connected to the compositor, from the holder up.
    const std::unordered_map<ino_t, UnixSocket> sockets = unixSockets();
    const auto ours = sockets.find(m_connection);
    const auto listening = ours == sockets.end() ? sockets.end() : sockets.find(ours->second.peer);
    std::unordered_set<ino_t> clientSockets;
    if (listening != sockets.end() && !listening->second.name.empty()) {
        for (const auto& [inode, socket] : sockets) {
            const auto peer = sockets.find(socket.peer);
            if (peer != sockets.end() && peer->second.name == listening->second.name && socket.name.empty())
                clientSockets.insert(inode);
        }
    }
    const auto connectionOf = [&](pid_t pid) -> ino_t {
        for (const ino_t socket : socketsOf(pid)) {
            if (clientSockets.count(socket))
                return socket;
        }
        return 0;
    };
    found.reader = PasteboardRead::Reader::program;
    found.program = holder;
    const auto followed = [&](pid_t pid) {
        return pid > 1 && pid != m_compositor && pid != self;
    };
    pid_t pid = holder;
    ino_t connection = 0;
    int depth = 0;
    for (; depth < deepestParent && followed(pid); ++depth) {
        if ((connection = connectionOf(pid)))
            break;
        pid = parentOf(pid);
    }
    if (connection == 0)
        return found;
    // A child forked with the connection and not yet turned into another program is its parent.
    for (pid_t parent = parentOf(pid);
         depth < deepestParent && followed(parent) && socketsOf(parent).count(connection);
         parent = parentOf(pid), ++depth)
        pid = parent;
    found.program = pid;
    return found;
}

} // namespace Platform::Wayland
