// terminal_test.cpp: a session on a terminal (a pseudo-terminal) as a
// person has it: the keys a message box takes, keys typed ahead, the
// password that never echoes, and the terminal given back however the
// program ends.
#include "../waits.h"
#include "pty.h"
#include "workplace_fixture.h"

#include <csignal>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testwait::eventually;

class Terminal : public WorkplaceTest {
protected:
    std::unique_ptr<PtyProcess> session() {
        auto p = std::make_unique<PtyProcess>(std::vector<std::string>{(bin / "workplace").string()}, env);
        EXPECT_TRUE(p->waitFor("workplace> ")) << p->output();
        return p;
    }
    // Types a command at the prompt and waits for the password prompt.
    void openLetters(PtyProcess &p) {
        size_t from = p.outputSize();
        p.type("open Letters\n");
        ASSERT_TRUE(p.waitFor("Password >[]", from)) << p.output();
        ASSERT_TRUE(p.waitForMode(true));
    }
    static void expectGivenBack(const termios &before, const termios &after) {
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
};

// README's session: a wrong password, the box ended with Enter, then the
// next command runs and the right password opens the folder.  Keys typed
// while the box waits (here a command and a password) are not taken as
// the next command, and no password is ever echoed.
TEST_F(Terminal, AfterAWrongPasswordTheNextCommandRunsAndNoPasswordEchoes) {
    prepare();
    lock();
    auto p = session();
    openLetters(*p);
    size_t from = p->outputSize();
    p->type(std::string(kWrongPassword) + "\r");
    ASSERT_TRUE(p->waitFor("  Enter, Space or Escape closes it\n", from)) << p->output();
    EXPECT_TRUE(p->waitFor("== Wrong password ! ==\n  Folder locked\n  < OK >\n", from));

    // Other keys sound the alarm and leave the box as it is: the second
    // key rings too, which only a box still open does; Escape ends it.
    from = p->outputSize();
    p->type("x");
    ASSERT_TRUE(p->waitFor("\a", from)) << p->output();
    p->type("y");
    ASSERT_TRUE(p->waitFor("\a", p->output().find('\a', from) + 1)) << p->output();
    EXPECT_FALSE(contains(p->output().substr(from), "workplace> "));
    from = p->outputSize();
    p->type("\x1b");
    ASSERT_TRUE(p->waitFor("workplace> ", from)) << p->output();

    // Typed ahead while the next box waits: the space ends it, the rest
    // is discarded with it.
    openLetters(*p);
    from = p->outputSize();
    p->type(std::string(kWrongPassword) + "\r");
    ASSERT_TRUE(p->waitFor("closes it\n", from));
    from = p->outputSize();
    p->type(std::string("open Letters ") + kMismatch + "\r");
    ASSERT_TRUE(p->waitFor("workplace> ", from)) << p->output();

    openLetters(*p);
    from = p->outputSize();
    p->type(std::string(kDefaultPassword) + "\r");
    ASSERT_TRUE(p->waitFor("Letters (default view):\n", from)) << p->output();
    ASSERT_TRUE(p->waitFor("workplace> ", from));
    p->type("quit\n");
    Outcome o = p->finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(contains(o.err, "unknown command")) << o.err;
    for (const std::string &password : kPasswords)
        EXPECT_FALSE(contains(lower(o.out), lower(password))) << password << " echoed:\n" << o.out;
    EXPECT_FALSE(locked());
}

// The terminal is given back when a signal ends the program in a dialog
// (raw mode) or in the lock-up prompt (echo off), and while it is stopped;
// the session's own ending signals end it as quit does.
TEST_F(Terminal, TheTerminalIsGivenBackAfterEachSignal) {
    prepare();
    lock();
    struct Case {
        int sig;
        bool inDialog;
    };
    for (Case c : {Case{SIGINT, true}, Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGQUIT, true},
                   Case{SIGTERM, false}, Case{SIGHUP, false}}) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.inDialog ? " in a dialog" : " at the lock-up prompt"));
        auto p = session();
        termios before = p->settings();
        if (c.inDialog) {
            openLetters(*p);
        } else {
            p->type("lockup\n");
            ASSERT_TRUE(p->waitFor("Lock-up password: "));
            ASSERT_TRUE(eventually([&] { return (p->settings().c_lflag & ECHO) == 0; }));
        }
        p->signal(c.sig);
        Outcome o = p->finish();
        /* SIGINT, SIGTERM and SIGHUP end a session as quit does. */
        EXPECT_EQ(o.status, c.sig == SIGQUIT ? 128 + c.sig : 0) << o.err;
        expectGivenBack(before, p->settings());
    }
    EXPECT_TRUE(locked());
}

TEST_F(Terminal, AStoppedSessionGivesTheTerminalBackAndTakesItUpAgain) {
    prepare();
    lock();
    auto p = session();
    termios before = p->settings();
    openLetters(*p);
    p->signal(SIGTSTP);
    ASSERT_TRUE(p->waitStopped());
    expectGivenBack(before, p->settings());
    p->signal(SIGCONT);
    EXPECT_TRUE(p->waitForMode(true));
    size_t from = p->outputSize();
    p->type(std::string(kDefaultPassword) + "\r");
    ASSERT_TRUE(p->waitFor("Letters (default view):\n", from)) << p->output();
    p->type("quit\n");
    Outcome o = p->finish();
    EXPECT_EQ(o.status, 0) << o.err;
    expectGivenBack(before, p->settings());
    EXPECT_FALSE(contains(o.out, kDefaultPassword));
}

// A terminal's arrows, Home, End and Delete edit a field at its caret
// (drawn as '|', a selection between braces), and move between the
// buttons of a Yes/No box.
TEST_F(Terminal, TheArrowsEditAtTheCaretAndMoveBetweenTheButtons) {
    prepare();
    lock();
    auto p = session();
    openLetters(*p);
    size_t from = p->outputSize();
    // "tulipbxed", the caret back before "ed", the stray x taken out.
    p->type("tulipbxed\x1b[D\x1b[D");
    ASSERT_TRUE(p->waitFor("Password >[*******|**]", from)) << p->output();
    p->type("\x7f\x1b[1;2H");   // Backspace, then Shift+Home selects to the start
    ASSERT_TRUE(p->waitFor("Password >[{******}**]", from)) << p->output();
    p->type("\x1b[F\r");         // End, then Enter
    ASSERT_TRUE(p->waitFor("Letters (default view):\n", from)) << p->output();
    ASSERT_TRUE(p->waitFor("workplace> ", from));

    from = p->outputSize();
    p->type("menu Letters \"~Delete...\"\n");
    ASSERT_TRUE(p->waitFor("  < Yes > >< No >\n", from)) << p->output();
    ASSERT_TRUE(p->waitForMode(true));
    p->type("\x1b[D");   // Left: to Yes
    ASSERT_TRUE(p->waitFor(" >< Yes >  < No >\n", from)) << p->output();
    p->type("\x1b[C\r");   // Right, back to No, and Enter: nothing goes
    ASSERT_TRUE(p->waitFor("workplace> ", from)) << p->output();
    p->type("quit\n");
    Outcome o = p->finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(wp({"info", "Letters"}).status, 0);
}

}  // namespace
}  // namespace e2e
