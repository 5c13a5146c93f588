/*
** takehome.cpp: a session or the browser desktop takes its home, or finds
** the one that holds it.
*/
#include "takehome.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/homedir.h"
#include "hold/reach.h"
#include "host.h"

namespace workplace {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/* The longest address `address` prints. */
constexpr size_t kMaxAddress = 4096;

/* An address is one line of printable ASCII. */
bool plainLine(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c <= ' ' || c > '~') return false;
    return true;
}

/* The running desktop's answer to `workplace address [--open]`: its
** status, or nullopt when no one answered (it ended meanwhile).  `output`
** gets what it printed; with `quiet` it prints nothing on this process's
** own descriptors. */
base::Result<std::optional<int>> askDesktop(const fs::path &dir, const std::vector<std::string> &words, bool quiet,
                                            std::string *output) {
    hold::UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    int ends[2] = {-1, -1};
    if (!null || (output != nullptr && ::pipe2(ends, O_CLOEXEC) != 0))
        return base::Error{"no descriptor is left to ask the running desktop"};
    hold::UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    std::array<int, 3> standard{null.get(), output != nullptr ? writeEnd.get() : quiet ? null.get() : 1,
                                quiet ? null.get() : 2};
    auto forwarded = hold::forwardCommand(dir, words, &standard);
    writeEnd.reset();
    if (forwarded && *forwarded && **forwarded == kDone && output != nullptr) {
        /* Written before the status came; a process the desktop started
        ** may still hold the pipe, so nothing more is waited for. */
        char buffer[kMaxAddress + 1];
        ssize_t got = ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK) == 0
                          ? ::read(readEnd.get(), buffer, sizeof buffer) : -1;
        output->assign(buffer, got > 0 ? static_cast<size_t>(got) : 0u);
        explicit_bzero(buffer, sizeof buffer);
    }
    return forwarded;
}

/* What a second serve does beside a running desktop: asks it for what
** serve was asked for.  The status; nullopt when the desktop did not
** answer (it ended: the home may be free now). */
std::optional<int> beside(const fs::path &dir, const hold::Record &desktop, bool printAddress, bool openAddress) {
    std::string already = hold::holderName(desktop) + " holds the home already";
    if (!printAddress && !openAddress) {
        Host::complain(already + "; workplace address --open opens it in the browser");
        return kDone;
    }
    std::string address;
    if (printAddress) {
        auto asked = askDesktop(dir, {"address"}, false, &address);
        if (!asked) {
            Host::complain(asked.message());
            return kFault;
        }
        if (!*asked) return std::nullopt;
        if (**asked != kDone) return **asked;
        while (!address.empty() && address.back() == '\n') address.pop_back();
        if (!plainLine(address)) {
            Host::complain(already + ", and its answer is not an address");
            return kFault;
        }
        Host::complain(already + ": this is a new address of it");
        std::cout << "Open the desktop at " << address << std::endl;
        explicit_bzero(address.data(), address.size());
    }
    if (!openAddress) return kDone;
    /* A printed address stands in for a browser that cannot be opened,
    ** as with serve --open itself. */
    auto opened = askDesktop(dir, {"address", "--open"}, printAddress, nullptr);
    if (printAddress) return kDone;
    if (!opened) {
        Host::complain(opened.message());
        return kFault;
    }
    if (!*opened) return std::nullopt;
    if (**opened == kDone) Host::complain(already + ": it opens in the browser");
    return **opened;
}

/* A run that ends here, its reason told. */
TakenHome told(std::string_view why) {
    Host::complain(why);
    return {nullptr, kFault};
}

/* The hold for the role, or the fault (told) that ends the run; nullopt
** when a session or desktop holds the home, `other` what its lock says. */
std::optional<TakenHome> tryHold(const fs::path &dir, hold::Role role, hold::Record &other) {
    auto holder = hold::Holder::serve(dir, role, &other);
    if (!holder) return told(holder.message());
    if (*holder) return TakenHome{std::move(*holder), kDone};
    return std::nullopt;
}

} // namespace

TakenHome takeHomeForSession() {
    auto dir = base::homeDirectory();
    if (!dir) return told(dir.message());
    hold::Record other;
    if (auto taken = tryHold(*dir, hold::Role::Session, other)) return std::move(*taken);
    std::string held = "the home is held by " + hold::holderName(other);
    switch (other.role) {
    case hold::Role::Desktop:
        return told(held + " (workplace serve), so no session starts beside it: a command (workplace COMMAND) runs "
                           "there, and workplace address prints an address that opens it");
    case hold::Role::Session:
        return told(held + ", so no second session starts beside it: a command (workplace COMMAND) runs there");
    default:
        return told(held + ", a running shell, so no session starts beside it: a command (workplace COMMAND) runs "
                           "there");
    }
}

TakenHome takeHomeForDesktop(bool printAddress, bool openAddress) {
    auto dir = base::homeDirectory();
    if (!dir) return told(dir.message());
    /* A desktop that ends just as it is asked leaves the home free: then
    ** this one takes it. */
    auto deadline = Clock::now() + hold::kWait;
    for (;;) {
        hold::Record other;
        if (auto taken = tryHold(*dir, hold::Role::Desktop, other)) return std::move(*taken);
        if (other.role == hold::Role::Session)
            return told("the home is held by " + hold::holderName(other) +
                        ", so no desktop starts beside it: end the session (quit) and start workplace serve again");
        if (std::optional<int> status = beside(*dir, other, printAddress, openAddress)) return {nullptr, *status};
        if (Clock::now() >= deadline)
            return told("the home is held by " + hold::holderName(other) + ", which did not answer within " +
                        hold::seconds(hold::kWait));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace workplace
