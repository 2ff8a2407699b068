#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Platform {

// A program of our own run beside this process (never through a shell), spoken to over its standard
// input and output, which are one end of a socket pair whose other end this object holds; its
// standard error is this process's own, and it inherits no other descriptor. Every read and write
// has a deadline, so a child that hangs or stops reading holds the caller for that long at most,
// and neither a child that is gone nor one that closes its end raises a signal here. The child is
// killed and reaped when the object goes.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `program`, null with `error` saying why when it cannot be started at all (no such
    // file, not executable).
    static std::unique_ptr<ChildProcess> start(const std::filesystem::path& program, std::string& error);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // How a read or write went: done, not done by its deadline, or cut short by the child closing its
    // end (it ended or was killed, most likely; ending() tells).
    enum class Io { done, timedOut, closed };
    // Writes all of `bytes` by `deadline`.
    Io write(std::span<const std::byte> bytes, Clock::time_point deadline);
    // Fills `bytes` by `deadline`.
    Io read(std::span<std::byte> bytes, Clock::time_point deadline);
    // Whether the child may still answer: false once it has closed its end (it ended or was killed)
    // or has sent something nobody asked for. Does not wait.
    bool idle() const;

    // How the child ended ("exited with status 1", "was killed by signal 9 (Killed)"), waiting up to
    // `patience` for it to end; nothing while it runs. A child that has ended is reaped here.
    std::optional<std::string> ending(std::chrono::milliseconds patience);

private:
    ChildProcess(pid_t pid, int socket) : m_pid(pid), m_socket(socket) {}

    pid_t m_pid;
    int m_socket;
    // How it ended, once reaped: its pid is then no longer ours to signal or wait for.
    std::optional<std::string> m_ending;
};

} // namespace Platform
