// table_test.cpp: the one table of commands that help, the manual page and
// the completion read: every command is in help, one that runs only as a
// program of its own (serve) is left out of a session's help and refused
// there, and its usage comes from the table too.
#include "workplace_fixture.h"

namespace e2e {
namespace {

class Table : public WorkplaceTest {};

TEST_F(Table, HelpListsEveryCommandAndASessionOnlyWhatRunsThere) {
    Outcome help = wp({"help"});
    EXPECT_EQ(help.status, 0);
    for (const char *line : {"  list [FOLDER]\n", "  serve [--port N] [--open] [--no-address]\n"})
        EXPECT_TRUE(contains(help.out, line)) << line;

    Outcome session = wp({}, "help\nserve\nquit\n");
    EXPECT_EQ(session.status, 0);
    EXPECT_TRUE(contains(session.out, "  list [FOLDER]\n"));
    EXPECT_FALSE(contains(session.out, "  serve")) << session.out;
    EXPECT_EQ(session.err, "workplace: serve runs only as a program of its own: workplace serve\n");
}

TEST_F(Table, AWrongWordForServeGetsTheUsageOfTheTable) {
    if (contains(wp({"help", "serve"}).out, "left out of this build")) GTEST_SKIP() << "built without serve";
    Outcome o = wp({"serve", "--sideways"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "usage: workplace serve [--port N] [--open] [--no-address]\n");
    EXPECT_EQ(wp({"help", "serve"}).out.rfind("usage: workplace serve [--port N] [--open] [--no-address]\n", 0), 0u);
}

}  // namespace
}  // namespace e2e
