// hangup_test.cpp: a command ends with its client.  A forwarded command
// whose client is killed while the holder runs it (at a password prompt,
// reading a setup string from standard input that never ends, writing
// output that no one reads) keeps nothing waiting: the next command ends
// with 0 at once, the holder has its own standard descriptors back, and a
// terminal the command changed has its settings back.  A signal to the
// client is passed on as a cancel and ends the command with 2.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <termios.h>

#include <cstring>
#include <thread>

#include "../workplace/pty.h"
#include "../workplace/workplace_fixture.h"
#include "holding.h"
#include "store/homedb.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// One folder more than a pipe or a terminal takes in output unread.
constexpr unsigned kFillers = 6000;
constexpr unsigned long kDesktop = 0x30001;

class Hangup : public WorkplaceTest {
protected:
    void SetUp() override {
        WorkplaceTest::SetUp();
        prepare();
        lock();
        addFillers();
    }

    // Folders on the desktop, written into the home while no shell runs.
    void addFillers() {
        auto opened = store::HomeDatabase::open(home);
        ASSERT_TRUE(opened) << opened.message();
        std::vector<store::ObjectRecord> all(kFillers);
        for (unsigned i = 0; i < kFillers; ++i) {
            store::ObjectRecord &o = all[i];
            o.handle = 0x50000 + i;
            o.className = "WPFolder";
            o.folder = kDesktop;
            o.title = "Filler " + std::to_string(i);
            o.state.setText("WPObject", 1, o.title);
            o.state.setNumber("WPObject", 2, 0);
        }
        ASSERT_TRUE(opened->objects().saveObjects(all));
    }

    std::vector<std::string> argv(const std::vector<std::string> &args) const {
        std::vector<std::string> all{(bin / "workplace").string()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    // The next command, well within the wait a held-up shell would cost.
    void nextCommandRunsAtOnce() {
        auto start = std::chrono::steady_clock::now();
        Outcome o = wp({"info", "Letters"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }

    static void expectSameTerminal(const termios &before, const termios &after) {
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
};

struct Case {
    const char *name;
    std::vector<std::string> args;
    enum { Prompt, Reading, Writing } runs;
};

const Case kCases[] = {
    {"a password prompt", {"open", "Letters"}, Case::Prompt},
    {"--setup-file - on an open pipe", {"setup", "Letters", "--setup-file", "-"}, Case::Reading},
    {"output never read", {"open", "<WP_DESKTOP>"}, Case::Writing},
};

TEST_F(Hangup, AClientKilledMidCommandHoldsNothing) {
    for (Holder kind : holderKinds()) {
        Holding holder(kind, bin, env);
        ASSERT_TRUE(holder.serving()) << nameOf(kind);
        std::vector<std::string> own;
        for (int fd = 0; fd < 3; ++fd) own.push_back(descriptorOf(holder.pid(), fd));
        for (const Case &c : kCases) {
            for (bool terminal : {false, true}) {
                SCOPED_TRACE(std::string(nameOf(kind)) + ", " + c.name + (terminal ? ", on a terminal" : ", on pipes"));
                std::unique_ptr<Process> piped;
                std::unique_ptr<PtyProcess> tty;
                termios before{};
                if (terminal) {
                    tty = std::make_unique<PtyProcess>(argv(c.args), env);
                    before = tty->settings();
                } else {
                    piped = std::make_unique<Process>(argv(c.args), env);
                }
                int client = terminal ? tty->pid() : piped->pid();
                // Running there: its standard input and output are the holder's now.
                ASSERT_TRUE(eventually([&] {
                    return descriptorOf(holder.pid(), 0) == descriptorOf(client, 0) &&
                           descriptorOf(holder.pid(), 1) == descriptorOf(client, 1);
                }));
                if (c.runs == Case::Prompt) {
                    bool prompted = terminal ? tty->waitFor("Password") : piped->waitForOutput("Password", 20s);
                    ASSERT_TRUE(prompted);
                    if (terminal) {
                        ASSERT_TRUE(tty->waitForMode(true));
                    }
                } else {
                    // The holder waits on what the client handed it: to read
                    // its input, or to write more output than it reads.
                    int handed = c.runs == Case::Reading ? 0 : 1;
                    ASSERT_TRUE(eventually([&] { return testwait::waitsOn(holder.pid(), descriptorOf(client, handed)); }));
                }
                ::kill(client, SIGKILL);
                Outcome killed = terminal ? tty->finish() : piped->finish();
                EXPECT_EQ(killed.status, 128 + SIGKILL);
                nextCommandRunsAtOnce();
                for (int fd = 0; fd < 3; ++fd) EXPECT_EQ(descriptorOf(holder.pid(), fd), own[fd]) << fd;
                if (terminal) expectSameTerminal(before, tty->settings());
            }
        }
        EXPECT_TRUE(locked());
        Outcome ended = holder.end(SIGTERM);
        EXPECT_EQ(ended.status, 0) << ended.err;
    }
}

// SIGINT, SIGTERM or SIGHUP to the client cancel its command: it ends with
// 2, saying it may or may not have been carried out (here it was not: the
// folder stays locked), and the terminal is as it was.
TEST_F(Hangup, ASignalToTheClientCancelsItsCommand) {
    for (Holder kind : holderKinds()) {
        Holding holder(kind, bin, env);
        ASSERT_TRUE(holder.serving()) << nameOf(kind);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ", " + strsignal(sig));
            PtyProcess client(argv({"open", "Letters"}), env);
            termios before = client.settings();
            ASSERT_TRUE(client.waitFor("Password"));
            ASSERT_TRUE(client.waitForMode(true));
            client.signal(sig);
            Outcome o = client.finish();
            EXPECT_EQ(o.status, 2) << o.err;
            expectSameTerminal(before, client.settings());
            nextCommandRunsAtOnce();
        }
        EXPECT_TRUE(locked());
        EXPECT_EQ(holder.end(SIGTERM).status, 0);
    }
}

// The lock-up password asked with echo off on the client's terminal: after
// SIGINT (Ctrl-C there), nothing typed next becomes the password.
TEST_F(Hangup, WhatIsTypedAfterACancelledLockupIsNoPassword) {
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    PtyProcess client(argv({"lockup"}), env);
    ASSERT_TRUE(client.waitFor("Lock-up password: "));
    ASSERT_TRUE(eventually([&] { return (client.settings().c_lflag & ECHO) == 0; }));
    client.signal(SIGINT);   // as Ctrl-C there would
    Outcome o = client.finish();
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(client.settings().c_lflag & ECHO, 0u);
    // No lock-up password was set: a lock-up asks for none.
    Outcome again = wp({"lockup"}, std::string(kLockupPassword) + "\n" + kLockupPassword + "\n");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(contains(again.out, "Current")) << again.out;
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
}

// A Yes/No box that a dead client leaves answers No: nothing is deleted.
TEST_F(Hangup, AYesNoBoxOfAClientThatDiedAnswersNo) {
    ASSERT_EQ(wp({"create", "WPFolder", "Plain", "<WP_DESKTOP>"}).status, 0);
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    Process asking(argv({"menu", "Plain", "~Delete..."}), env);
    ASSERT_TRUE(asking.waitForOutput("Delete", 20s)) << asking.outSoFar();
    ASSERT_TRUE(eventually([&] { return descriptorOf(holder.pid(), 0) == descriptorOf(asking.pid(), 0); }));
    ::kill(asking.pid(), SIGKILL);
    asking.finish();
    nextCommandRunsAtOnce();
    EXPECT_EQ(wp({"info", "Plain"}).status, 0);
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
    EXPECT_EQ(wp({"info", "Plain"}).status, 0);
}

// A setup file is a regular file, a pipe or "-": a device is refused before
// it is opened, and a FIFO is read without keeping the holder waiting for
// its writer: a client killed while it waits frees the holder.
TEST_F(Hangup, ASetupFileIsAFileOrAPipeAndAFifoWaitsOnlyForItsClient) {
    std::string fifo = scratch + "/setup.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    Outcome device = wp({"setup", "Letters", "--setup-file", "/dev/zero"});
    EXPECT_EQ(device.status, 2);
    EXPECT_TRUE(contains(device.err, "a regular file, a pipe or -")) << device.err;

    Process waiting(argv({"setup", "Letters", "--setup-file", fifo}), env);
    ASSERT_TRUE(eventually([&] { return testwait::waitsOn(holder.pid(), fifo); }));
    ::kill(waiting.pid(), SIGKILL);
    waiting.finish();
    nextCommandRunsAtOnce();

    ASSERT_EQ(wp({"create", "WPFolder", "Plain", "<WP_DESKTOP>"}).status, 0);
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        const char text[] = "TITLE=Piped;";
        if (fd >= 0 && ::write(fd, text, sizeof text - 1) > 0) ::close(fd);
    });
    Outcome piped = wp({"setup", "Plain", "--setup-file", fifo});
    writer.join();
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(wp({"info", "Piped"}).status, 0);
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
}

}  // namespace
}  // namespace e2e
