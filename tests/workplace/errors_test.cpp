// Usage errors, objects that cannot be found and a home that cannot be
// used: each ends with a message on standard error and status 2, and
// changes nothing.
#include "workplace_fixture.h"

#include <fstream>

namespace e2e {
namespace {

// Gives these tests their own suite name while the home, the environment and the helpers come from
// the fixture.
class Errors : public WorkplaceTest {};

TEST_F(Errors, UsageErrorsEndWithStatusTwo) {
    prepare();
    // The JSON of Letters, taken before the bad calls so that it can be compared as a whole
    // afterwards.
    std::string before = info();
    // Rows have too few words, too many, or one that does not fit: --setup-file with nothing after
    // it lacks its file, and with "a" and "b" it has one too many.
    const std::vector<std::vector<std::string>> cases = {
        {"frobnicate"},
        {"open"},
        {"open", "Letters", "sideways"},
        {"info", "Letters", "--xml"},
        {"info"},
        {"create", "WPFolder", "Lonely"},
        {"create", "WPFolder", "Lonely", "<WP_DESKTOP>", "--setup-file"},
        {"setup", "Letters"},
        {"setup", "Letters", "--setup-file"},
        {"setup", "Letters", "--setup-file", "a", "b"},
        {"register", "Kivro"},
        {"deregister"},
        {"classes", "all"},
        {"menu"},
        {"menu", "Letters", "Lock access", "now"},
        {"settings"},
        {"drag", "Letters"},
        {"move", "Letters"},
        {"copy"},
        {"shadow", "Letters", "a", "b"},
        {"delete"},
        {"rename", "Letters"},
        {"close"},
        {"lockup", "now"},
    };
    for (const auto &args : cases) {
        // A row may be a single word, such as {"open"}, so args[1] is read only when it exists.
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        Outcome o = wp(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(contains(o.err, "usage: workplace ") || contains(o.err, "unknown command")) << o.err;
    }
    EXPECT_EQ(info(), before);
    // The row that puts "now" after "Lock access" must be refused whole, not carried out with the
    // extra word dropped.
    EXPECT_FALSE(locked());
}

TEST_F(Errors, UnknownObjectsEndWithStatusTwo) {
    prepare();
    // Both creates must succeed: equal titles are allowed in one folder, and the last row needs
    // the pair to be ambiguous.
    ASSERT_EQ(wp({"create", "WPFolder", "Twin", "<WP_DESKTOP>"}).status, 0);
    ASSERT_EQ(wp({"create", "WPFolder", "Twin", "<WP_DESKTOP>"}).status, 0);
    const std::vector<std::vector<std::string>> cases = {
        {"open", "Nobody"},
        {"info", "<NOBODY>"},
        {"info", "4000000000"},
        {"menu", "Nobody", "Lock access"},
        {"drag", "Letters", "Nobody"},
        {"move", "Letters", "Nobody"},
        {"create", "WPFolder", "Lost", "<NOWHERE>"},
        {"setup", "Nobody", "CLOSELOCK=YES"},
        {"info", "Twin"},   // two objects on the desktop have that title
    };
    for (const auto &args : cases) {
        // Each row here needs at least two words, because args[1] is read without a check.
        SCOPED_TRACE(args.front() + " " + args[1]);
        Outcome o = wp(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(contains(o.err, "workplace: ")) << o.err;
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
    // Status 2 is also what a missing object gives, so the text has to tell the two apart.
    EXPECT_TRUE(contains(wp({"info", "Twin"}).err, "more than one"));

    // Whatever is not a folder cannot hold a new object.
    Outcome thing = wp({"create", "WPObject", "Thing", "<WP_DESKTOP>"});
    // Without Thing the next create would also end with 2, but for want of the object.
    ASSERT_EQ(thing.status, 0) << thing.err;
    Outcome o = wp({"create", "WPFolder", "Inside", "Thing"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(contains(o.err, "Thing is not a folder")) << o.err;
}

TEST_F(Errors, AHomeThatCannotBeUsedEndsWithStatusTwo) {
    prepare();
    std::string damaged = home + "/objects.db";
    {
        // The inner block closes the stream, so the text is on disk before the first command reads
        // it.
        std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
        out << "this is not what the shell wrote";
    }
    // "classes" names no object, yet it too must fail on the damaged file.
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"info", "Letters"}, {"classes"}, {"open", "Letters"}}) {
        SCOPED_TRACE(args.front());
        Outcome o = wp(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(contains(o.err, "objects.db")) << o.err;
    }
    // The damaged file is left as it was.
    std::ifstream in(damaged, std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "this is not what the shell wrote");

    // A home that is a file is no home at all.
    env["WORKPLACE_HOME"] = damaged;
    Outcome o = wp({"classes"});
    EXPECT_EQ(o.status, 2);
    EXPECT_FALSE(o.err.empty());
}

TEST_F(Errors, HelpNeedsNoHome) {
    // A path that does not exist yet, so the last check shows whether help created it.
    env["WORKPLACE_HOME"] = scratch + "/never";
    Outcome o = wp({"help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(contains(o.out, "usage: workplace [COMMAND [ARGUMENTS]]"));
    EXPECT_TRUE(contains(o.out, "  lockup [--remove]\n"));
    EXPECT_FALSE(std::filesystem::exists(scratch + "/never"));
}

}  // namespace
}  // namespace e2e
