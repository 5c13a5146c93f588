// waits.h: waiting for what a test tests, with a bound, never for a time.
// A condition polled until it holds; and what another process (or thread)
// is doing, read from /proc: where its descriptors lead, the system call
// it is blocked in, and the descriptors it waits on.  A test that
// must know that a process reached a wait (a lock it waits for, a read, a
// poll) asks these rather than sleeping and hoping.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testwait {

// Polls the condition up to the limit; true once it holds.
inline bool eventually(const std::function<bool()> &condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));   // the poll step of a bounded wait
    }
    return true;
}

// Where a descriptor of a process leads ("pipe:[123]", "socket:[45]", a
// path); empty when it has no such descriptor.
inline std::string descriptorOf(pid_t pid, int fd) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
    return ec ? std::string() : target.string();
}

// The system call a thread (a process: its first thread) is blocked in
// and its arguments; empty while it runs or when it cannot be read.
inline std::vector<unsigned long> blockedIn(pid_t tid) {
    std::ifstream in("/proc/" + std::to_string(tid) + "/syscall");
    std::string first;
    if (!(in >> first) || first == "running" || first.starts_with("-")) return {};
    std::vector<unsigned long> call{std::strtoul(first.c_str(), nullptr, 10)};
    for (std::string arg; in >> arg;) call.push_back(std::strtoul(arg.c_str(), nullptr, 16));
    return call;
}

// True while the thread waits out a sleep of its own (a retry's pause).
inline bool sleeping(pid_t tid) {
    std::vector<unsigned long> call = blockedIn(tid);
    return !call.empty() && (call[0] == SYS_clock_nanosleep || call[0] == SYS_nanosleep);
}

// Where the descriptors lead that a thread of the process is blocked on:
// those it waits on in poll (read from the poll's own array in the
// process's memory) and the one it reads or writes; none while every
// thread runs or waits for something else.
inline std::vector<std::string> waitedOnBy(pid_t pid) {
    std::vector<std::string> waited;
    std::error_code ec;
    const std::string proc = "/proc/" + std::to_string(pid);
    for (const auto &task : std::filesystem::directory_iterator(proc + "/task", ec)) {
        std::vector<unsigned long> call = blockedIn(std::stoi(task.path().filename().string()));
        if (call.size() < 3) continue;
        switch (call[0]) {
        case SYS_read: case SYS_readv: case SYS_recvfrom: case SYS_recvmsg:
        case SYS_write: case SYS_writev: case SYS_sendto: case SYS_sendmsg:
            waited.push_back(descriptorOf(pid, static_cast<int>(call[1])));
            break;
        case SYS_poll: case SYS_ppoll: {
            int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
            if (mem < 0) break;
            std::vector<pollfd> fds(std::min<unsigned long>(call[2], 64));
            ssize_t size = static_cast<ssize_t>(fds.size() * sizeof(pollfd));
            bool read = ::pread(mem, fds.data(), static_cast<size_t>(size), static_cast<off_t>(call[1])) == size;
            ::close(mem);
            for (const pollfd &p : fds)
                if (read && p.fd >= 0) waited.push_back(descriptorOf(pid, p.fd));
            break;
        }
        default: break;
        }
    }
    return waited;
}

// True while a thread of the process is blocked on a descriptor that
// leads where `target` does (a pipe, a socket, a terminal, a path).
inline bool waitsOn(pid_t pid, const std::string &target) {
    if (target.empty()) return false;
    for (const std::string &at : waitedOnBy(pid))
        if (at == target) return true;
    return false;
}

// True while a thread of the process is blocked on a socket.
inline bool waitsOnASocket(pid_t pid) {
    for (const std::string &at : waitedOnBy(pid))
        if (at.starts_with("socket:")) return true;
    return false;
}

}  // namespace testwait
