#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace Platform {

namespace {

// Waits until `socket` is ready for `events` or `deadline` has passed; false on the deadline or an
// error.
bool waitFor(int socket, short events, ChildProcess::Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{socket, events, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// The child's start as it should be whatever this process has changed: no signal blocked, and the
// ones a program may have set aside (SIGPIPE among them) back to their defaults.
bool cleanSignals(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    return posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
           posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::filesystem::path& program, std::string& error) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child's end as its standard input and output; every other descriptor of this process
    // closed in the child, whether or not it was opened to be closed on exec.
    int result = posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    if (result == 0)
        result = posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    if (result == 0)
        result = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (result == 0 && !cleanSignals(attributes))
        result = EINVAL;
    pid_t pid = -1;
    if (result == 0) {
        const std::string path = program.string();
        char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
        // glibc reports a program that could not be executed here, not as a child that exits.
        result = posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (result != 0) {
        close(ends[0]);
        error = std::strerror(result);
        return nullptr;
    }
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, ends[0]));
}

ChildProcess::~ChildProcess() {
    close(m_socket);
    if (m_ending)
        return;
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

ChildProcess::Io ChildProcess::write(std::span<const std::byte> bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // No SIGPIPE when the child has gone: the send fails instead.
        const ssize_t sent = send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(m_socket, POLLOUT, deadline))
                return Io::timedOut;
        } else {
            return Io::closed;
        }
    }
    return Io::done;
}

ChildProcess::Io ChildProcess::read(std::span<std::byte> bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t received = recv(m_socket, bytes.data(), bytes.size(), 0);
        if (received > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(received));
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(m_socket, POLLIN, deadline))
                return Io::timedOut;
        } else {
            // Closed by the child, or broken.
            return Io::closed;
        }
    }
    return Io::done;
}

std::optional<std::string> ChildProcess::ending(std::chrono::milliseconds patience) {
    if (m_ending)
        return m_ending;
    // A child that closed its end is on its way out: it becomes waitable a moment later.
    const Clock::time_point deadline = Clock::now() + patience;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            if (WIFSIGNALED(status)) {
                const int signal = WTERMSIG(status);
                const char* name = strsignal(signal);
                m_ending = "was killed by signal " + std::to_string(signal) +
                           (name ? std::string(" (") + name + ")" : "");
            } else {
                m_ending = "exited with status " + std::to_string(WEXITSTATUS(status));
            }
            return m_ending;
        }
        if (ended < 0 && errno != EINTR)
            return std::nullopt;
        if (Clock::now() >= deadline)
            return std::nullopt;
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool ChildProcess::idle() const {
    pollfd watched{m_socket, POLLIN, 0};
    return poll(&watched, 1, 0) == 0;
}

} // namespace Platform
