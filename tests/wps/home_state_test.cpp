/*
** home_state_test.cpp: the shell on its home across restarts: what a save
** keeps (title, style, object id, folder, values with their kinds), the
** desktop made once, new objects stored whole at once or not made at all,
** deferred saves written at the end of the event, deletion, rows and a
** desktop whose state cannot be read, a damaged home and a full disk.
*/
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <string>

#include "home_fix.h"
#include "../sqlrows.h"

namespace {

using store::StateValue;
using testhome::inChild;
using testhome::storedValue;

size_t occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(HomeState, RestartWakesEveryObjectAsItWasSaved) {
    HomeDir dir;
    ULONG desktop = 0, letters = 0, bills = 0, old = 0;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        desktop = handleOf(run.shell.desktop());
        auto stored = run.stored(desktop);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->className, "WPDesktop");
        EXPECT_EQ(stored->objectId, "<WP_DESKTOP>");

        WPObject *l = run.shell.create("WPFolder", "TITLE=Letters;OBJECTID=<LETTERS>");
        ASSERT_NE(l, nullptr);
        WPObject *b = run.shell.create("WPFolder", "TITLE=Bills;NOCOPY=YES;NODELETE=YES", l);
        WPObject *o = run.shell.create("WPFolder", "TITLE=Old bills", b);
        ASSERT_NE(o, nullptr);
        letters = handleOf(l), bills = handleOf(b), old = handleOf(o);
        EXPECT_TRUE(run.shell.move(o, l));
        run.shell.endOfEvent();
        EXPECT_TRUE(run.shell.rename(l, "Letters 2026"));   /* saved at shutdown */
    }
    /* A value of a class these objects are not, with both kinds. */
    {
        store::HomeDatabase home = testhome::openHome(dir.path());
        auto record = home.objects().loadObject(bills);
        ASSERT_TRUE(record && *record);
        (*record)->state.setText("Notes", 1, "kept");
        (*record)->state.setNumber("Notes", 2, 7);
        ASSERT_TRUE(home.objects().saveObject(**record));
    }
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        EXPECT_EQ(run.shell.objectCount(), 4u);
        EXPECT_EQ(handleOf(run.shell.desktop()), desktop);
        WPObject *l = run.shell.byObjectId("<letters>");
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(handleOf(l), letters);
        EXPECT_EQ(titleOf(l), "Letters 2026");
        EXPECT_EQ(folderOf(l), run.shell.desktop());
        WPObject *b = run.shell.byHandle(bills);
        WPObject *o = run.shell.byHandle(old);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(folderOf(b), l);
        EXPECT_EQ(folderOf(o), l);
        EXPECT_EQ(styleOf(b), ULONG(OBJSTYLE_NOCOPY | OBJSTYLE_NODELETE));
        EXPECT_EQ(titleOf(o), "Old bills");

        /* Each value comes back only in its own kind. */
        ULONG number = 0;
        char text[16];
        ULONG cb = sizeof text;
        EXPECT_TRUE(SOM_RESOLVE(WPObject, wpRestoreLong, b)(b, "Notes", 2, &number));
        EXPECT_EQ(number, 7u);
        EXPECT_FALSE(SOM_RESOLVE(WPObject, wpRestoreString, b)(b, "Notes", 2, text, &cb));
        EXPECT_TRUE(SOM_RESOLVE(WPObject, wpRestoreString, b)(b, "Notes", 1, text, &cb));
        EXPECT_STREQ(text, "kept");

        /* The next save keeps the values that no class of the object writes. */
        EXPECT_TRUE(run.shell.rename(b, "Paid bills"));
        run.shell.endOfEvent();
        auto saved = run.stored(bills);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->title, "Paid bills");
        EXPECT_EQ(saved->folder, letters);
        EXPECT_EQ(saved->style, ULONG(OBJSTYLE_NOCOPY | OBJSTYLE_NODELETE));
        EXPECT_EQ(storedValue(*saved, "Notes", 1), StateValue::ofString("kept"));
        EXPECT_EQ(storedValue(*saved, "Notes", 2), StateValue::ofLong(7));
        EXPECT_TRUE(run.messages().empty()) << run.allMessages();
    }
}

TEST(HomeState, NewObjectsAreStoredAtOnceAndChangesAtTheEndOfTheEvent) {
    HomeDir dir;
    HomeRun run(dir.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    WPObject *f = run.shell.create("WPFolder", "TITLE=Drafts");
    ASSERT_NE(f, nullptr);
    ULONG h = handleOf(f);
    auto stored = run.stored(h);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->className, "WPFolder");
    EXPECT_EQ(stored->folder, handleOf(run.shell.desktop()));
    EXPECT_EQ(stored->title, "Drafts");

    WPObject *copy = run.shell.copy(f, run.shell.desktop());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(run.stored(handleOf(copy)).has_value());

    EXPECT_TRUE(run.shell.rename(f, "Sent"));
    EXPECT_EQ(run.stored(h)->title, "Drafts");
    EXPECT_EQ(run.shell.endOfEvent(), 1u);
    EXPECT_EQ(run.stored(h)->title, "Sent");
}

/* The first save of a new object holds all it was made with, its title
** too; a first save the home cannot take leaves nothing of the object. */
TEST(HomeState, ANewObjectIsWholeInItsFirstSaveOrNotMadeAtAll) {
    HomeDir dir;
    HomeRun run(dir.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    WPObject *f = run.shell.create("WPFolder", "OBJECTID=<MINE>", run.shell.desktop(), nullptr, "Mine");
    ASSERT_NE(f, nullptr);
    auto stored = run.stored(handleOf(f));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->title, "Mine");
    EXPECT_EQ(stored->objectId, "<MINE>");
    EXPECT_EQ(run.shell.byObjectId("<MINE>"), f);
    size_t count = run.shell.objectCount();

    /* As if the object's file could no longer be written. */
    rawSql(dir.path(), "CREATE TRIGGER full BEFORE INSERT ON object BEGIN SELECT RAISE(ABORT, 'no room'); END");
    EXPECT_EQ(run.shell.create("WPFolder", "OBJECTID=<MORE>", run.shell.desktop(), nullptr, "More"), nullptr);
    EXPECT_NE(run.allMessages().find("no object was created"), std::string::npos) << run.allMessages();
    EXPECT_EQ(run.shell.objectCount(), count);
    EXPECT_EQ(run.shell.byObjectId("<MORE>"), nullptr);
    EXPECT_EQ(run.shell.byTitle("More"), nullptr);
    EXPECT_EQ(rawSql(dir.path(), "SELECT count(*) FROM object WHERE title='More'"), "0|\n");
}

TEST(HomeState, DeletingRemovesTheObjectAndItsContentsWithTheirState) {
    HomeDir dir;
    ULONG outer = 0, inner = 0, kept = 0;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        WPObject *o = run.shell.create("WPFolder", "TITLE=Trash");
        WPObject *i = run.shell.create("WPFolder", "TITLE=Inside", o);
        WPObject *k = run.shell.create("WPFolder", "TITLE=Keep");
        ASSERT_NE(i, nullptr);
        ASSERT_NE(k, nullptr);
        outer = handleOf(o), inner = handleOf(i), kept = handleOf(k);
        ASSERT_TRUE(run.shell.remove(o));
        EXPECT_FALSE(run.stored(outer).has_value());
        EXPECT_FALSE(run.stored(inner).has_value());
        EXPECT_TRUE(run.shell.destroy(k));   /* out of memory only */
        EXPECT_TRUE(run.stored(kept).has_value());
    }
    HomeRun run(dir.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    EXPECT_EQ(run.shell.byHandle(outer), nullptr);
    EXPECT_EQ(run.shell.byHandle(inner), nullptr);
    EXPECT_NE(run.shell.byHandle(kept), nullptr);
    EXPECT_EQ(run.shell.objectCount(), 2u);
    /* A new object never takes a handle the home handed out before. */
    WPObject *fresh = run.shell.create("WPFolder");
    ASSERT_NE(fresh, nullptr);
    EXPECT_GT(handleOf(fresh), kept);
}

/* An object of a class that cannot be had is not woken, nor is what it
** holds; both stay in the home as they are, and the start goes on. */
TEST(HomeState, ObjectsThatCannotBeWokenStayInTheHome) {
    HomeDir dir;
    ULONG desktop = 0;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        desktop = handleOf(run.shell.desktop());
    }
    store::ObjectRecord gone{900, "Gone", desktop, "Lost", 0, "", {{{"Gone", 1}, StateValue::ofString("own value")}}, {}};
    store::ObjectRecord within{901, "WPFolder", 900, "Within", 0, "", {}, {}};
    /* A folder that is woken, holding one that is not. */
    store::ObjectRecord holder{902, "WPFolder", desktop, "Holder", 0, "", {}, {}};
    store::ObjectRecord asleep{903, "Gone", 902, "Asleep", 0, "", {}, {}};
    {
        store::HomeDatabase home = testhome::openHome(dir.path());
        ASSERT_TRUE(home.objects().saveObjects(std::vector{gone, within, holder, asleep}));
    }
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        EXPECT_EQ(run.shell.objectCount(), 2u);
        std::string messages = run.allMessages();
        EXPECT_NE(messages.find("class Gone"), std::string::npos) << messages;
        EXPECT_NE(messages.find("3 objects"), std::string::npos) << messages;
        WPObject *fresh = run.shell.create("WPFolder");
        ASSERT_NE(fresh, nullptr);
        EXPECT_GT(handleOf(fresh), 903u);
        /* Deleting the folder would leave what it holds without a folder. */
        wps::Shell::Refusal why;
        EXPECT_FALSE(run.shell.remove(run.shell.byHandle(902), &why));
        EXPECT_EQ(why.object, run.shell.byHandle(902));
    }
    store::HomeDatabase home = testhome::openHome(dir.path());
    EXPECT_EQ(*home.objects().loadObject(900), gone);
    EXPECT_EQ(*home.objects().loadObject(901), within);
    EXPECT_EQ(*home.objects().loadObject(902), holder);
    EXPECT_EQ(*home.objects().loadObject(903), asleep);
}

/* A row whose saved state cannot be read is left out of the run with all
** it holds, named once at each start; its rows stay exactly as they are
** and every other object works. */
TEST(HomeState, AnObjectWhoseStateCannotBeReadIsLeftOutWithAllItHolds) {
    HomeDir dir;
    ULONG box = 0, inside = 0, other = 0;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        WPObject *b = run.shell.create("WPFolder", "TITLE=Box");
        box = handleOf(b);
        inside = handleOf(run.shell.create("WPFolder", "TITLE=Inside", b));
        other = handleOf(run.shell.create("WPFolder", "TITLE=Other"));
    }
    rawSql(dir.path(), "UPDATE object SET state=x'FFFF0001' WHERE handle=" + std::to_string(box));
    const std::string rows = "SELECT handle, class, folder, title, style, object_id, hex(state) FROM object "
                             "WHERE handle IN (" + std::to_string(box) + "," + std::to_string(inside) + ")";
    const std::string before = rawSql(dir.path(), rows);
    for (int start = 0; start < 2; ++start) {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        std::string messages = run.allMessages();
        EXPECT_EQ(occurrences(messages, "object " + std::to_string(box) + " "), 1u) << messages;
        EXPECT_NE(messages.find("damaged"), std::string::npos) << messages;
        EXPECT_EQ(run.shell.byHandle(box), nullptr);
        EXPECT_EQ(run.shell.byHandle(inside), nullptr);
        ASSERT_NE(run.shell.byHandle(other), nullptr);
        EXPECT_TRUE(run.shell.rename(run.shell.byHandle(other), "Other " + std::to_string(start)));
        WPObject *fresh = run.shell.create("WPFolder", "TITLE=Fresh");
        ASSERT_NE(fresh, nullptr);
        EXPECT_GT(handleOf(fresh), inside);
        run.shell.endOfEvent();
    }
    EXPECT_EQ(rawSql(dir.path(), rows), before);
    HomeRun run(dir.path());
    EXPECT_EQ(titleOf(run.shell.byHandle(other)), "Other 1");
}

/* A desktop that cannot be read stops the start; no other is made. */
TEST(HomeState, ADesktopThatCannotBeReadStopsTheStartAndChangesNothing) {
    HomeDir dir;
    ULONG desktop = 0;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        desktop = handleOf(run.shell.desktop());
        run.shell.create("WPFolder", "TITLE=Letters");
    }
    rawSql(dir.path(), "UPDATE object SET state=x'FFFF0001' WHERE handle=" + std::to_string(desktop));
    const std::string all = "SELECT handle, class, folder, title, hex(state) FROM object ORDER BY handle";
    const std::string before = rawSql(dir.path(), all);
    {
        HomeRun run(dir.path());
        EXPECT_FALSE(run.started());
        std::string messages = run.allMessages();
        EXPECT_NE(messages.find("desktop"), std::string::npos) << messages;
        EXPECT_NE(messages.find("damaged"), std::string::npos) << messages;
    }
    EXPECT_EQ(rawSql(dir.path(), all), before);
}

/* The start fails with a message naming the file, which stays as it was. */
TEST(HomeState, DamagedObjectFileFailsTheStartAndIsLeftAlone) {
    std::string good;
    {
        HomeDir dir;
        {
            HomeRun run(dir.path());
            ASSERT_TRUE(run.started()) << run.allMessages();
            for (int i = 0; i < 40; ++i) run.shell.create("WPFolder", "TITLE=Filler " + std::to_string(i));
        }
        good = testhome::readFile(dir.objectsFile());
        ASSERT_GT(good.size(), 4096u);
    }
    std::string pagesWiped = good;
    for (size_t i = 100; i < pagesWiped.size(); ++i) pagesWiped[i] = char(0xA5);
    struct Case {
        const char *name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a database", "this is no database at all, only some text\n"},
        {"pages wiped", pagesWiped},
    };
    for (const Case &c : cases) {
        HomeDir dir;
        testhome::writeFile(dir.objectsFile(), c.bytes);
        {
            HomeRun run(dir.path());
            EXPECT_FALSE(run.started()) << c.name;
            std::string messages = run.allMessages();
            EXPECT_NE(messages.find("objects.db"), std::string::npos) << c.name << ": " << messages;
            EXPECT_NE(messages.find("damaged"), std::string::npos) << c.name << ": " << messages;
        }
        EXPECT_EQ(testhome::readFile(dir.objectsFile()), c.bytes) << c.name;
    }
}

/* Saves that find the disk full are reported, the home keeps what it had,
** and they are written with the next batch once there is room. */
TEST(HomeState, FullDiskIsReportedAndNothingSavedIsLost) {
    HomeDir dir;
    std::vector<ULONG> handles;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        for (int i = 0; i < 4; ++i) handles.push_back(handleOf(run.shell.create("WPFolder", "TITLE=Small")));
    }
    int rc = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        rlimit tight = limit;
        tight.rlim_cur = 1 << 20;
        if (::setrlimit(RLIMIT_FSIZE, &tight) != 0) return 11;
        const std::string bulky(600 * 1024, 'x');
        for (ULONG h : handles) run.shell.rename(run.shell.byHandle(h), bulky);
        run.shell.endOfEvent();
        std::string messages = run.allMessages();
        EXPECT_NE(messages.find("objects.db"), std::string::npos) << messages;
        EXPECT_EQ(run.home().unsavedCount(), handles.size());
        for (ULONG h : handles) EXPECT_EQ(run.stored(h)->title, "Small");

        ::setrlimit(RLIMIT_FSIZE, &limit);
        run.shell.rename(run.shell.byHandle(handles[0]), "Roomy");
        run.shell.endOfEvent();
        EXPECT_EQ(run.home().unsavedCount(), 0u);
        EXPECT_NE(run.allMessages().find("saves again"), std::string::npos);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(rc, 0);
    HomeRun run(dir.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    EXPECT_EQ(titleOf(run.shell.byHandle(handles[0])), "Roomy");
    EXPECT_EQ(titleOf(run.shell.byHandle(handles[1])).size(), 600u * 1024);
}

} // namespace
