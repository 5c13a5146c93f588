// wire_test.cpp: what passes between a command and the holder, at its
// edges.  A request the holder cannot take is refused with the reason and
// not tried again; a command whose client gave up before it started never
// runs; a holder out of descriptors refuses, keeps its own and does not
// spin; a holder started with its output closed writes nothing into its
// lock files; output that does not arrive ends the command with 2, and the
// message of a holder that died mid-command says it may have run.  Silent
// connections keep no command waiting, and a session stopped while its
// socket was replaced serves on and idles.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <poll.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "../workplace/workplace_fixture.h"
#include "hold/homelock.h"
#include "hold/runtimepaths.h"
#include "hold/wire.h"
#include "holding.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Wire : public WorkplaceTest {
protected:
    std::string runtimeFile(const char *extension) const {
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(runtime + "/workplace", ec))
            if (entry.path().extension() == extension) return entry.path().string();
        return {};
    }
    std::vector<std::string> argv(const std::vector<std::string> &args) const {
        std::vector<std::string> all{(bin / "workplace").string()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    // The program with its standard output on fd (its other descriptors
    // /dev/null): its exit status.
    int statusWithOutputOn(const std::vector<std::string> &args, int fd) {
        const ExecArrays exec(argv(args), env);
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 2);
            ::dup2(fd, 1);
            ::execve(exec.args()[0], exec.args(), exec.envp());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The n-th lowest descriptor number the process has free (0: the lowest):
    // a limit of it leaves it n free numbers.
    static rlim_t freeDescriptor(pid_t pid, int n) {
        std::set<long> used;
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            used.insert(std::stol(entry.path().filename().string()));
        for (long fd = 0;; ++fd)
            if (!used.contains(fd) && n-- == 0) return static_cast<rlim_t>(fd);
    }
    // A number and a text as the wire has them.
    static std::string number(std::uint32_t n) {
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
        return bytes;
    }
    static std::string text(const std::string &t) { return number(std::uint32_t(t.size())) + t; }
    static std::string helloOf(const hold::Version &v) { return "WPHV" + number(v.wire) + text(v.program); }
    // The bytes sent to the holder's socket, and all it answers until it
    // hangs up.
    std::string exchange(const std::string &bytes) {
        int sock = connectTo(runtimeFile(".sock"));
        std::string reply;
        if (sock < 0) return reply;
        timeval limit{20, 0};
        ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::write(sock, bytes.data(), bytes.size()) == ssize_t(bytes.size())) {
            char buffer[512];
            for (ssize_t n; (n = ::read(sock, buffer, sizeof buffer)) > 0;) reply.append(buffer, size_t(n));
        }
        ::close(sock);
        return reply;
    }
    // Once this returns, the holder has closed every connection before it:
    // it refuses a request of too many words and hangs up, and it serves
    // one connection after another.
    void holderIdle() {
        std::string request = helloOf(hold::ownVersion()) + "WPH2" + number(1) + number(8) + number(5000) + number(0);
        ASSERT_TRUE(contains(exchange(request), "4096 words"));
    }
    // A connection to the socket at path; -1 for none.
    static int connectTo(const std::string &path) {
        int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) return sock;
        ::close(sock);
        return -1;
    }
    // A socket listening at path; -1 for none.
    static int listenAt(const std::string &path) {
        int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(sock, 4) == 0) return sock;
        ::close(sock);
        return -1;
    }
    // The process's state letter (R, S, T, ...).
    static char stateOf(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t paren = text.rfind(')');
        return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : '?';
    }
    // Seconds of processor time the process has had.
    static double cpuSeconds(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14 || i == 15) ticks += std::stol(field);
            if (i == 15) break;
        }
        return double(ticks) / double(::sysconf(_SC_CLK_TCK));
    }
};

TEST_F(Wire, ARequestTheHolderCannotTakeIsRefusedWithItsReason) {
    prepare();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    // Sent as a foreign client might: more words than a request holds.
    std::string request = helloOf(hold::ownVersion()) + "WPH2" + number(1) + number(8) + number(5000) + number(0);
    std::string reply = exchange(request);
    std::string hello = "V" + number(hold::ownVersion().wire) + text(hold::ownVersion().program);
    ASSERT_TRUE(reply.starts_with(hello + "R")) << reply;
    EXPECT_TRUE(contains(reply.substr(hello.size() + 5), "4096 words")) << reply;

    // The command's own side says so at once.
    std::vector<std::string> many{"info"};
    for (int i = 0; i < 5000; ++i) many.push_back("Letters");
    auto start = std::chrono::steady_clock::now();
    Outcome o = wp(many);
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(contains(o.err, "4096 words")) << o.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
}

TEST_F(Wire, ACommandWhoseClientGaveUpBeforeItStartedNeverRuns) {
    prepare();
    lock();
    Outcome made = wp({"create", "WPFolder", "Spared", "<WP_DESKTOP>"});
    ASSERT_EQ(made.status, 0);
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    holder.process().write("open Letters\n");
    ASSERT_TRUE(holder.process().waitForOutput("Password", 20s));
    // Waits for the dialog to end; killed before that.
    Process waiting(argv({"delete", "Spared"}), env);
    // Connected, its request sent, it waits for the holder to take it.
    ASSERT_TRUE(eventually([&] { return testwait::waitsOnASocket(waiting.pid()); }));
    ::kill(waiting.pid(), SIGKILL);
    EXPECT_EQ(waiting.finish().status, 128 + SIGKILL);
    holder.process().write(std::string(kDefaultPassword) + "\n");
    ASSERT_TRUE(holder.process().waitForOutput("Letters (default view):", 20s));
    EXPECT_EQ(wp({"info", "Spared"}).status, 0);
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
    EXPECT_EQ(wp({"info", "Spared"}).status, 0);
}

// The holder's descriptor limit brought down to what it has open: the
// command's descriptors cannot come (refused, and the holder keeps its
// own), then not even the connection (accept fails: it backs off and says
// so once, without spinning); with room again it serves.
TEST_F(Wire, AHolderOutOfDescriptorsRefusesKeepsItsOwnAndDoesNotSpin) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own checks need descriptors of the holder's";
#endif
    prepare();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    // Its lock says "serving" before its shell has opened the home: the
    // descriptors it keeps are all open once it has answered a command, and
    // counted alone once it has let go of that command's connection.
    ASSERT_EQ(wp({"info", "Letters"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(holderIdle());
    std::vector<std::string> own;
    for (int fd = 0; fd < 3; ++fd) own.push_back(descriptorOf(holder.pid(), fd));
    rlimit was{};
    ASSERT_EQ(::prlimit(holder.pid(), RLIMIT_NOFILE, nullptr, &was), 0);
    auto limitTo = [&](rlim_t n) {
        rlimit to{n, was.rlim_max};
        ASSERT_EQ(::prlimit(holder.pid(), RLIMIT_NOFILE, &to, nullptr), 0);
    };
    limitTo(freeDescriptor(holder.pid(), 1));
    Outcome refused = wp({"info", "Letters"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(contains(refused.err, "too many open files")) << refused.err;
    for (int fd = 0; fd < 3; ++fd) EXPECT_EQ(descriptorOf(holder.pid(), fd), own[fd]) << fd;

    ASSERT_NO_FATAL_FAILURE(holderIdle());
    limitTo(freeDescriptor(holder.pid(), 0));
    Process waiting(argv({"info", "Letters"}), env);
    // Its connection could not be taken (the holder says so) and waits.
    ASSERT_TRUE(holder.process().waitForError("cannot be taken", 20s)) << holder.process().errSoFar();
    ASSERT_TRUE(eventually([&] { return testwait::waitsOnASocket(waiting.pid()); }));
    double before = cpuSeconds(holder.pid());
    std::this_thread::sleep_for(1s);   // not a wait: the span over which a spinning holder would show
    EXPECT_LT(cpuSeconds(holder.pid()) - before, 0.5);
    limitTo(was.rlim_cur);
    Outcome served = waiting.finish();
    EXPECT_EQ(served.status, 0) << served.err;
    EXPECT_EQ(wp({"info", "Letters"}).status, 0);
    Outcome ended = holder.end(SIGTERM);
    EXPECT_EQ(ended.status, 0) << ended.err;
    size_t told = 0;
    for (size_t at = ended.err.find("cannot be taken"); at != std::string::npos;
         at = ended.err.find("cannot be taken", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << ended.err;
}

// Each connection is read as its bytes come: a hundred that say nothing
// leave the next command answered at once, beside either holder.
TEST_F(Wire, SilentConnectionsKeepNoCommandWaiting) {
    prepare();
    for (Holder kind : holderKinds()) {
        SCOPED_TRACE(nameOf(kind));
        Holding holder(kind, bin, env);
        ASSERT_TRUE(holder.serving());
        ASSERT_EQ(wp({"info", "Letters"}).status, 0);
        std::vector<int> silent;
        for (int i = 0; i < 100; ++i) {
            int sock = connectTo(runtimeFile(".sock"));
            ASSERT_GE(sock, 0) << i;
            silent.push_back(sock);
        }
        Process next(argv({"info", "Letters"}), env);
        EXPECT_TRUE(next.waitEnded(1s)) << "not answered within a second";
        Outcome served = next.finish();
        EXPECT_EQ(served.status, 0) << served.err;
        for (int sock : silent) ::close(sock);
        EXPECT_EQ(holder.end(SIGTERM).status, 0);
    }
}

// Stopped with a command waiting on its socket, and the socket replaced
// meanwhile: continued, the session takes that command, makes its socket
// again, serves the next one and idles (the descriptor it no longer has
// is never polled again).
TEST_F(Wire, AStoppedSessionWhoseSocketWasReplacedServesOnAndIdles) {
    prepare();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    ASSERT_EQ(wp({"info", "Letters"}).status, 0);
    std::string path = runtimeFile(".sock");
    ASSERT_EQ(::kill(holder.pid(), SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] { return stateOf(holder.pid()) == 'T'; }));
    // A command of the wire's own on the old socket, in its backlog.
    int waiting = connectTo(path);
    ASSERT_GE(waiting, 0);
    hold::Request request;
    request.words = {"info", "Letters"};
    ASSERT_TRUE(hold::sendRequest(waiting, request).ok());
    // Another listener in its place.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    int other = listenAt(path);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::kill(holder.pid(), SIGCONT), 0);
    // The waiting command is taken, or went with the old socket.
    hold::Version version;
    hold::Answer hello = hold::receiveHello(waiting, 20000, version);
    if (hello.reply == hold::Reply::Hello) {
        hold::Answer started = hold::receiveReply(waiting, 20000);
        if (started.reply == hold::Reply::Started) {
            int null = ::open("/dev/null", O_RDWR);
            int dir = ::open("/", O_RDONLY | O_DIRECTORY);
            std::array<int, hold::kSlots> fds{dir, null, null, null};
            ASSERT_TRUE(hold::sendGo(waiting, &fds).ok());
            hold::Answer ended = hold::receiveReply(waiting, 20000);
            EXPECT_EQ(ended.reply, hold::Reply::Ended);
            EXPECT_EQ(ended.value, 0);
            ::close(null);
            ::close(dir);
        }
    }
    ::close(waiting);
    Outcome next = wp({"info", "Letters"});
    EXPECT_EQ(next.status, 0) << next.err;
    // It waits for nothing now: its processor time over an interval.
    double before = cpuSeconds(holder.pid());
    std::this_thread::sleep_for(3s);   // not a wait: the measurement's window
    EXPECT_LT(cpuSeconds(holder.pid()) - before, 0.03);
    EXPECT_EQ(wp({"info", "Letters"}).status, 0);
    ::close(other);
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
}

TEST_F(Wire, AHolderStartedWithItsOutputClosedWritesNothingIntoItsLocks) {
    prepare();
    Process session({"/bin/sh", "-c", "exec \"$0\" >&- 2>&-", (bin / "workplace").string()}, env);
    ASSERT_TRUE(eventually([&] { return !runtimeFile(".sock").empty(); }));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wp({"info", "Letters"}).status, 0);
    std::string sock = runtimeFile(".sock");
    for (const std::string &lock : {runtimeFile(".lock"), home + "/.holder.lock"}) {
        std::ifstream in(lock);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, std::to_string(session.pid()) + " serving session\n" + sock + "\n") << lock;
    }
    ::kill(session.pid(), SIGTERM);
    EXPECT_EQ(session.finish().status, 0);
}

// Output that does not arrive (a full device, a reader that went away)
// ends the command with 2, on its own and beside a session alike.
TEST_F(Wire, OutputThatDoesNotArriveEndsTheCommandWith2) {
    prepare();
    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside a session" : "on its own");
        std::unique_ptr<Holding> holder;
        if (beside) holder = std::make_unique<Holding>(Holder::Session, bin, env);
        EXPECT_EQ(statusWithOutputOn({"info", "Letters"}, full), 2);
        int gone[2];
        ASSERT_EQ(::pipe(gone), 0);
        ::close(gone[0]);
        EXPECT_EQ(statusWithOutputOn({"open", "<WP_DESKTOP>"}, gone[1]), 2);
        ::close(gone[1]);
        if (holder) {
            EXPECT_EQ(holder->end(SIGTERM).status, 0);
        }
    }
    ::close(full);
}

TEST_F(Wire, ACommandCutOffByItsHoldersDeathMayHaveRun) {
    prepare();
    lock();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    Process waiting(argv({"open", "Letters"}), env);
    ASSERT_TRUE(waiting.waitForOutput("Password", 20s));
    holder.end(SIGKILL);
    Outcome cut = waiting.finish();
    EXPECT_EQ(cut.status, 2);
    EXPECT_TRUE(contains(cut.err, "may or may not have been carried out")) << cut.err;
}


// A client of another version (a later wire, another release, one from
// before the hello) gets the holder's hello and the advice to restart it,
// never a connection closed without a word; the holder serves on.
TEST_F(Wire, AClientOfAnotherVersionIsToldWhatToRestart) {
    prepare();
    const hold::Version own = hold::ownVersion();
    const std::string request = "WPH2" + number(1) + number(8) + number(0) + number(0);
    struct Foreign {
        const char *what;
        std::string bytes;
        bool hello;   // it speaks the hello, and gets the holder's first
    };
    const Foreign clients[] = {
        {"a later wire", helloOf({own.wire + 1, own.program}) + request, true},
        {"another release", helloOf({own.wire, "9.9.9"}) + request, true},
        {"before the hello", "WPH1" + number(1) + number(8) + number(0) + number(0), false},
    };
    for (Holder kind : holderKinds()) {
        Holding holder(kind, bin, env);
        ASSERT_TRUE(holder.serving()) << nameOf(kind);
        const char *advice = kind == Holder::Serve ? "systemctl --user restart workplace" : "end the session";
        for (const Foreign &client : clients) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ", " + client.what);
            std::string reply = exchange(client.bytes);
            std::string hello = client.hello ? "V" + number(own.wire) + text(own.program) : "";
            ASSERT_TRUE(reply.starts_with(hello + "R")) << reply;
            std::string reason = reply.substr(hello.size() + 5);
            EXPECT_TRUE(contains(reason, advice)) << reason;
            EXPECT_TRUE(contains(reason, "workplace " + own.program)) << reason;
        }
        EXPECT_EQ(wp({"info", "Letters"}).status, 0);
        EXPECT_EQ(holder.end(SIGTERM).status, 0);
    }
}

// The other way: a command that finds a shell of another version holding
// the home hands it nothing (no descriptors, no go-ahead), ends with 2 at
// once and says what to restart.  The shell is the test's own: it holds
// the home's locks as a desktop and answers as another version would.
TEST_F(Wire, ACommandFindingAShellOfAnotherVersionHandsItNothing) {
    prepare();
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1), 0);
    auto place = hold::runtimePathsOf(home);
    ASSERT_TRUE(place) << place.message();
    const std::string older = "not a request of this program";
    struct Holding {
        const char *what;
        std::string answer;   // what the shell says to the command's request
        const char *told;
    };
    const Holding shells[] = {
        {"a later release", "V" + number(hold::kWireVersion) + text("9.9.9"), "its shell is workplace 9.9.9"},
        {"a later wire", "V" + number(hold::kWireVersion + 1) + text(hold::ownVersion().program),
         "different builds"},
        {"before the hello", "R" + number(std::uint32_t(older.size())) + older, "of an older version"},
    };
    for (const Holding &shell : shells) {
        SCOPED_TRACE(shell.what);
        auto lock = hold::HomeLock::tryTake(*place);
        ASSERT_TRUE(lock && *lock);
        int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, place->socket.c_str(), sizeof addr.sun_path - 1);
        ::unlink(place->socket.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener, 4), 0);
        (*lock)->markServing(hold::Role::Desktop);

        Process command(argv({"info", "Letters"}), env);
        pollfd waiting{listener, POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 20000), 1);
        int conn = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(conn, 0);
        ASSERT_EQ(::write(conn, shell.answer.data(), shell.answer.size()), ssize_t(shell.answer.size()));
        // All it sends until it hangs up: its hello and request, nothing more.
        timeval limit{20, 0};
        ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        size_t descriptors = 0;
        std::string sent;
        for (;;) {
            char buffer[4096];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
            iovec iov{buffer, sizeof buffer};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            ssize_t n = ::recvmsg(conn, &msg, MSG_CMSG_CLOEXEC);
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); n >= 0 && c != nullptr; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_type == SCM_RIGHTS) descriptors += (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            if (n <= 0) break;
            sent.append(buffer, size_t(n));
        }
        ::close(conn);
        Outcome told = command.finish();
        EXPECT_EQ(told.status, 2);
        EXPECT_TRUE(contains(told.err, shell.told)) << told.err;
        EXPECT_TRUE(contains(told.err, "systemctl --user restart workplace")) << told.err;
        EXPECT_TRUE(contains(told.err, "the desktop of process " + std::to_string(::getpid()))) << told.err;
        EXPECT_EQ(descriptors, 0u);
        const std::string hello = helloOf(hold::ownVersion());
        ASSERT_TRUE(sent.starts_with(hello + "WPH2")) << sent.size();
        ASSERT_GE(sent.size(), hello.size() + 12);
        std::uint32_t body = 0;
        for (int i = 3; i >= 0; --i) body = (body << 8) | static_cast<unsigned char>(sent[hello.size() + 8 + size_t(i)]);
        EXPECT_EQ(sent.size(), hello.size() + 12 + body);   // no go-ahead behind the request
        ::close(listener);
        lock->reset();
    }
}

}  // namespace
}  // namespace e2e
