// holder_test.cpp: one process holds a home.  A session serves the commands
// started beside it (they run on its shell, with their own standard input
// and output), a one-shot run holds the home for its run alone, and nothing
// waits for ever: every wait ends after 30 s with status 2 and the
// holder's process id.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "../otheruser.h"
#include "../waits.h"
#include "hold/wire.h"
#include "workplace_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class HolderTest : public WorkplaceTest {
protected:
    // A session that holds the home and has answered its first command.
    std::unique_ptr<Process> session() {
        auto s = std::make_unique<Process>(std::vector<std::string>{(bin / "workplace").string()}, env);
        s->write("info <WP_DESKTOP>\n");
        EXPECT_TRUE(s->waitForOutput("handle:", 20s)) << s->outSoFar();
        return s;
    }
    std::vector<std::string> workplaceArgv(const std::vector<std::string> &args) const {
        std::vector<std::string> argv{(bin / "workplace").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    // The session's socket in the runtime directory `dir`.
    std::string socketPath(std::string dir = {}) const {
        if (dir.empty()) dir = runtime + "/workplace";
        std::string found;
        if (DIR *d = ::opendir(dir.c_str())) {
            while (dirent *e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name.ends_with(".sock")) found = dir + "/" + name;
            }
            ::closedir(d);
        }
        return found;
    }
};

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool isNumber(const std::string &text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(HolderTest, ASessionAndOneShotCommandsCreatingAtOnceKeepEveryObject) {
    constexpr int kEach = 200, kThreads = 4;
    auto s = session();
    std::vector<std::vector<Outcome>> made(kThreads);
    std::vector<std::thread> oneShots;
    for (int t = 0; t < kThreads; ++t) {
        oneShots.emplace_back([&, t] {
            for (int i = t; i < kEach; i += kThreads) {
                std::string title = "Oneshot " + std::to_string(i);
                made[t].push_back(run(workplaceArgv({"create", "WPFolder", title, "<WP_DESKTOP>"}), "", env));
            }
        });
    }
    for (int i = 0; i < kEach; ++i) s->write("create WPFolder \"Session " + std::to_string(i) + "\" <WP_DESKTOP>\n");
    for (std::thread &t : oneShots) t.join();
    Outcome ended = s->finish();
    ASSERT_EQ(ended.status, 0) << ended.err;

    std::set<std::string> handles;
    size_t printed = 0;
    for (const auto &outcomes : made) {
        for (const Outcome &o : outcomes) {
            ASSERT_EQ(o.status, 0) << o.err;
            ASSERT_TRUE(isNumber(linesOf(o.out).at(0))) << o.out;
            handles.insert(linesOf(o.out).at(0));
            ++printed;
        }
    }
    for (const std::string &line : linesOf(ended.out)) {
        if (!isNumber(line)) continue;
        handles.insert(line);
        ++printed;
    }
    EXPECT_EQ(printed, size_t(2 * kEach));
    EXPECT_EQ(handles.size(), printed);

    // Every object is in the home under the handle it was given.
    std::set<std::string> stored;
    for (const std::string &line : linesOf(wp({"open", "<WP_DESKTOP>"}).out)) {
        auto tab = line.find('\t');
        if (tab != std::string::npos) stored.insert(line.substr(0, tab));
    }
    EXPECT_EQ(stored, handles);
}

TEST_F(HolderTest, ALockMadeBesideASessionIsWhatTheSessionSeesAndSaves) {
    prepare();
    auto s = session();
    lock();
    s->write("info Letters\n");
    EXPECT_TRUE(s->waitForOutput("<Private>", 20s)) << s->outSoFar();
    s->write("rename Letters Renamed\n");
    Outcome ended = s->finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_TRUE(locked());
    EXPECT_TRUE(contains(info(), "\"Letters"));
}

TEST_F(HolderTest, DravlenBesideASessionTakesEffectForItsNextCreate) {
    ASSERT_EQ(wp({"register", "Kivro", "kivro"}).status, 0);
    auto s = session();
    // The session builds the classes and checks the descent at once.
    EXPECT_EQ(dravlen({"WPDesktop", "Kivro", "O"}).status, 0);
    EXPECT_EQ(dravlen({"WPFolder", "Kivro", "O"}).status, 1);
    s->write("create WPFolder Box <WP_DESKTOP>\ninfo Box\n");
    EXPECT_TRUE(s->waitForOutput("class:    Kivro", 20s)) << s->outSoFar();
    EXPECT_EQ(dravlen({"WPFolder", "Kivro", "R"}).status, 1);
    s->write("create WPFolder Plain <WP_DESKTOP>\ninfo Plain\n");
    EXPECT_TRUE(s->waitForOutput("class:    WPFolder", 20s)) << s->outSoFar();
    EXPECT_EQ(s->finish().status, 0);
}

// The same typing gives the same outcome through a session as on a run of
// its own: the prompt and message box on the command's own output.
TEST_F(HolderTest, APasswordTypedThroughAForwardedOpenWorksAsInAOneShotRun) {
    prepare();
    const std::vector<std::string> typed = {kDefaultPassword, kWrongPassword};
    std::vector<Outcome> alone, forwarded;
    auto lockIfOpen = [&] {
        if (!locked()) lock();
    };
    for (const std::string &password : typed) {
        lockIfOpen();
        alone.push_back(openWith(password));
    }
    auto s = session();
    for (const std::string &password : typed) {
        lockIfOpen();
        forwarded.push_back(openWith(password));
    }
    for (size_t i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(typed[i]);
        EXPECT_EQ(forwarded[i].status, alone[i].status);
        EXPECT_EQ(forwarded[i].out, alone[i].out);
        EXPECT_EQ(forwarded[i].err, alone[i].err);
    }
    EXPECT_EQ(forwarded[0].status, 0);
    EXPECT_EQ(forwarded[1].status, 1);
    EXPECT_TRUE(contains(forwarded[1].out, "Wrong password !"));
    EXPECT_FALSE(contains(s->outSoFar(), "Password"));   // nothing of it on the session's terminal

    // The views a forwarded command opens close when it ends: an "Always
    // locked" folder is locked again in the session.
    ASSERT_EQ(openWith(kDefaultPassword).status, 0);
    ASSERT_EQ(wp({"setup", "Letters", "CLOSELOCK=YES;"}).status, 0);
    lock();
    ASSERT_EQ(openWith(kDefaultPassword).status, 0);
    EXPECT_TRUE(locked());
    EXPECT_EQ(s->finish().status, 0);
}

TEST_F(HolderTest, AHolderKilledFreesTheHomeAtOnce) {
    prepare();
    lock();
    auto s = session();
    // A command that the holder runs at its password prompt when it dies
    // ends with 2 and says so.
    Process waiting(workplaceArgv({"open", "Letters"}), env);
    ASSERT_TRUE(waiting.waitForOutput("Password", 20s));
    ::kill(s->pid(), SIGKILL);
    EXPECT_EQ(s->finish().status, 128 + SIGKILL);
    Outcome cut = waiting.finish();
    EXPECT_EQ(cut.status, 2);
    EXPECT_TRUE(contains(cut.err, "ended before")) << cut.err;
    auto start = std::chrono::steady_clock::now();
    Outcome o = wp({"info", "Letters"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // A new session takes the dead one's place.
    auto again = session();
    EXPECT_EQ(wp({"create", "WPFolder", "Post", "<WP_DESKTOP>"}).status, 0);
    again->write("info Post\n");
    EXPECT_TRUE(again->waitForOutput("title:    Post", 20s)) << again->outSoFar();
}

// The holder puts the command's terminal in raw mode for its prompt; when
// the holder dies there, the command puts the terminal back itself.
TEST_F(HolderTest, TheCommandRestoresItsTerminalWhenTheHolderDies) {
    prepare();
    lock();
    auto s = session();
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const ExecArrays exec(workplaceArgv({"open", "Letters"}), env);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::dup2(slave, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execve(exec.args()[0], exec.args(), exec.envp());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string seen;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         seen.find("Password") == std::string::npos && std::chrono::steady_clock::now() < until;) {
        pollfd p{out[0], POLLIN, 0};
        char buffer[512];
        if (::poll(&p, 1, 100) > 0) {
            ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            seen.append(buffer, size_t(got));
        }
    }
    ASSERT_NE(seen.find("Password"), std::string::npos) << seen;
    termios during{};
    ASSERT_EQ(::tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & ECHO, 0u);   // raw for the prompt
    ::kill(s->pid(), SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    for (int fd : {master, slave, out[0]}) ::close(fd);
}

// The holder asks the kernel who its peer is: a process of another user
// that reaches the socket is refused at once, whatever it says, and
// nothing of its request runs.
TEST_F(HolderTest, APeerOfAnotherUserIsRefusedByItsCredentials) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to change user";
    prepare();
    auto s = session();
    std::string sock = socketPath();
    ASSERT_FALSE(sock.empty());
    // Opened up so that the other user reaches the socket at all: the
    // holder's own check is what refuses.
    ASSERT_EQ(::chmod(scratch.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0711), 0);
    ASSERT_EQ(::chmod((runtime + "/workplace").c_str(), 0711), 0);
    ASSERT_EQ(::chmod(sock.c_str(), 0777), 0);
    // The other user's client speaks the wire as this program does: a
    // holder that did not look at its peer would answer with its hello.
    hold::Request request;
    request.words = {"create", "WPFolder", "Intruder", "<WP_DESKTOP>"};
    enum Told { Refused = 0, Answered = 1, Unreachable = 2, RefusedOtherwise = 3, Silent = 4, NotChanged = 77 };
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!testfs::becomeOtherUser(scratch, {})) ::_exit(NotChanged);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) ::_exit(Unreachable);
        (void)hold::sendRequest(fd, request);   // a holder that refused may have hung up already
        hold::Version holder;
        hold::Answer a = hold::receiveHello(fd, 20000, holder);
        if (a.heard != hold::Heard::Reply) ::_exit(Silent);
        if (a.reply != hold::Reply::Refused) ::_exit(Answered);
        ::_exit(a.reason == "the home is another user's" ? Refused : RefusedOtherwise);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == NotChanged) GTEST_SKIP() << "cannot change user";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Refused) << status;
    // A runtime directory open to others is not used.
    Outcome open = wp({"info", "Letters"});
    EXPECT_EQ(open.status, 2);
    EXPECT_TRUE(contains(open.err, "is not private")) << open.err;
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    ASSERT_EQ(::chmod((runtime + "/workplace").c_str(), 0700), 0);
    EXPECT_EQ(wp({"info", "Letters"}).status, 0);   // the session serves on
    EXPECT_NE(wp({"info", "Intruder"}).status, 0);
    EXPECT_EQ(s->finish().status, 0);
}

// Without XDG_RUNTIME_DIR (cron, su, a login without a session) another
// account may have made workplace-UID in the temporary directory first: a
// directory or a link of its own.  It stops no command: the runtime
// directory is the user's cache, where one-shot runs, a session and the
// commands forwarded to it all meet.
TEST_F(HolderTest, AnotherAccountsRuntimeDirectoryInTheTemporaryDirectoryStopsNoCommand) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs another account";
    const uid_t other = 65534;
    const std::string tmp = scratch + "/tmp", user = scratch + "/user", theirs = scratch + "/theirs";
    for (const std::string &dir : {tmp, user, theirs}) ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
    ASSERT_EQ(::chown(theirs.c_str(), other, other), 0);
    env["XDG_RUNTIME_DIR"] = "";
    env["XDG_CACHE_HOME"] = "";
    env["TMPDIR"] = tmp;
    env["HOME"] = user;
    const std::string shared = tmp + "/workplace-" + std::to_string(::geteuid());
    const std::string cached = user + "/.cache/workplace-run";
    struct Trap {
        const char *what;
        bool link;
    };
    for (const Trap &trap : {Trap{"a directory", false}, Trap{"a link", true}}) {
        SCOPED_TRACE(trap.what);
        std::error_code ec;
        std::filesystem::remove_all(shared, ec);
        std::filesystem::remove_all(home, ec);
        if (trap.link) {
            ASSERT_EQ(::symlink(theirs.c_str(), shared.c_str()), 0);
            ASSERT_EQ(::lchown(shared.c_str(), other, other), 0);
        } else {
            ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
            ASSERT_EQ(::chown(shared.c_str(), other, other), 0);
        }
        prepare();
        auto s = session();
        ASSERT_FALSE(socketPath(cached).empty()) << "the session listens in the user's cache";
        Outcome forwarded = wp({"info", "Letters"});
        EXPECT_EQ(forwarded.status, 0) << forwarded.err;
        EXPECT_EQ(s->finish().status, 0);
        struct stat st{};
        ASSERT_EQ(::lstat(cached.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(std::filesystem::is_empty(theirs));
    }
}

TEST_F(HolderTest, ACommandWaitsForAOneShotRunAndAtMost30sForABusySession) {
    prepare();
    lock();
    // A one-shot run at its password prompt holds the home; the next
    // command waits for it to end.
    Process first(workplaceArgv({"open", "Letters"}), env);
    ASSERT_TRUE(first.waitForOutput("Password", 20s));
    Process waiting(workplaceArgv({"info", "Letters"}), env);
    // Between its tries at the home's lock it pauses: it found the home held.
    ASSERT_TRUE(testwait::eventually([&] { return testwait::sleeping(waiting.pid()); }));
    first.write(std::string(kDefaultPassword) + "\n");
    EXPECT_EQ(first.finish().status, 0);
    Outcome second = waiting.finish();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(contains(second.out, "objectid: <LETTERS>")) << second.out;

    // A session inside a dialog takes no command: the command gives up
    // after 30 s, naming the session.
    lock();
    auto s = session();
    s->write("open Letters\n");
    ASSERT_TRUE(s->waitForOutput("Password", 20s));
    auto start = std::chrono::steady_clock::now();
    Outcome o = wp({"info", "Letters"});
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(contains(o.err, "process " + std::to_string(s->pid()))) << o.err;
    EXPECT_GE(waited, 29s);
    EXPECT_LT(waited, 40s);
    s->write(std::string(kDefaultPassword) + "\n");
    EXPECT_EQ(s->finish().status, 0);
}

}  // namespace
}  // namespace e2e
