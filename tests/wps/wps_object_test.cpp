/*
** wps_object_test.cpp: title and style, the operations that an object's
** style refuses, drag answers, copies, shadows, deletion and lookups.
*/
#include <functional>
#include <vector>

#include "shellfix.h"

namespace {

using ObjectTest = ShellTest;

TEST_F(ObjectTest, TitleAndStyle) {
    WPObject *obj = make("WPFolder");
    EXPECT_EQ(titleOf(obj), "Folder");   /* the class's title to begin with */
    EXPECT_EQ(styleOf(obj), 0u);

    auto setTitle = WP_CALL(WPObject, wpSetTitle, obj);
    char text[] = "Letters";
    EXPECT_TRUE(setTitle(obj, text));
    text[0] = 'X';                       /* the title is a copy */
    PSZ title = WP_CALL(WPObject, wpQueryTitle, obj)(obj);
    EXPECT_STREQ(title, "Letters");
    EXPECT_FALSE(setTitle(obj, nullptr));
    EXPECT_STREQ(WP_CALL(WPObject, wpQueryTitle, obj)(obj), "Letters");

    setStyle(obj, OBJSTYLE_NOMOVE | OBJSTYLE_NORENAME);
    EXPECT_EQ(styleOf(obj), OBJSTYLE_NOMOVE | OBJSTYLE_NORENAME);
    /* A class retitles its own object whatever the style says. */
    EXPECT_TRUE(setTitle(obj, "Letters\n<Private>"));
    EXPECT_EQ(titleOf(obj), "Letters\n<Private>");
    EXPECT_FALSE(shell.rename(obj, "Other"));
    EXPECT_EQ(titleOf(obj), "Letters\n<Private>");
}

/* Each operation succeeds on a plain object and is refused, changing
** nothing, when its style bit is set. */
TEST_F(ObjectTest, RefusedByStyle) {
    struct Case {
        const char *name;
        ULONG       bit;
        bool        onTarget;   /* the bit belongs to the drop target */
        std::function<bool(wps::Shell &, WPObject *obj, WPFolder *target)> op;
    };
    const Case cases[] = {
        {"move", OBJSTYLE_NOMOVE, false,
         [](wps::Shell &s, WPObject *o, WPFolder *t) { return s.move(o, t) && folderOf(o) == t; }},
        {"copy", OBJSTYLE_NOCOPY, false,
         [](wps::Shell &s, WPObject *o, WPFolder *t) { return s.copy(o, t) != nullptr; }},
        {"shadow", OBJSTYLE_NOLINK, false,
         [](wps::Shell &s, WPObject *o, WPFolder *t) { return s.shadow(o, t) != nullptr; }},
        {"delete", OBJSTYLE_NODELETE, false,
         [](wps::Shell &s, WPObject *o, WPFolder *) { return s.remove(o); }},
        {"rename", OBJSTYLE_NORENAME, false,
         [](wps::Shell &s, WPObject *o, WPFolder *) { return s.rename(o, "Renamed"); }},
        {"drag", OBJSTYLE_NODRAG, false,
         [](wps::Shell &s, WPObject *o, WPFolder *t) {
             WPObject *items[] = {o};
             return s.drag(items, t).dropped && folderOf(o) == t;
         }},
        {"drop", OBJSTYLE_NODROP, true,
         [](wps::Shell &s, WPObject *o, WPFolder *t) {
             WPObject *items[] = {o};
             return s.drag(items, t).dropped && folderOf(o) == t;
         }},
    };
    for (const Case &c : cases) {
        for (bool refused : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (refused ? " refused" : " allowed"));
            WPObject *obj = make("WPFolder", "TITLE=Subject");
            WPFolder *target = make("WPFolder");
            if (refused) setStyle(c.onTarget ? target : obj, c.bit);
            size_t count = shell.objectCount();
            ULONG handle = handleOf(obj);
            EXPECT_EQ(c.op(shell, obj, target), !refused);
            if (refused) {
                EXPECT_EQ(shell.byHandle(handle), obj);
                EXPECT_EQ(folderOf(obj), shell.desktop());
                EXPECT_EQ(titleOf(obj), "Subject");
                EXPECT_EQ(shell.objectCount(), count);
            }
        }
    }
}

TEST_F(ObjectTest, DragAnswers) {
    WPFolder *outer = make("WPFolder");
    WPFolder *inner = make("WPFolder", "", outer);
    WPFolder *other = make("WPFolder");
    WPObject *fixed = make("WPFolder", "NOMOVE=YES");
    WPObject *plain = make("WPObject");
    struct Case {
        const char *name;
        WPObject   *item;
        WPObject   *target;
        USHORT      operation;
        USHORT      answer;
        USHORT      op;
    };
    const Case cases[] = {
        {"into another folder", outer, other, DO_DEFAULT, DOR_DROP, DO_MOVE},
        {"asked to move", outer, other, DO_MOVE, DOR_DROP, DO_MOVE},
        {"onto itself", outer, outer, DO_DEFAULT, DOR_NODROP, 0},
        {"into its own contents", outer, inner, DO_DEFAULT, DOR_NODROP, 0},
        {"an object that may not move", fixed, other, DO_DEFAULT, DOR_NODROP, 0},
        {"a copy", outer, other, DO_COPY, DOR_NODROPOP, 0},
        {"onto a plain object", outer, plain, DO_DEFAULT, DOR_NEVERDROP, 0},
    };
    for (const Case &c : cases) {
        DRAGITEM item{NULLHANDLE, c.item, 0, 0};
        DRAGINFO info{sizeof(DRAGINFO), sizeof(DRAGITEM), c.operation, NULLHANDLE, 0, 0, 1, &item};
        MRESULT answer = WP_CALL(WPObject, wpDragOver, c.target)(c.target, NULLHANDLE, &info);
        EXPECT_EQ(SHORT1FROMMR(answer), c.answer) << c.name;
        EXPECT_EQ(SHORT2FROMMR(answer), c.op) << c.name;
    }
    /* Two items: both must be able to move. */
    WPObject *both[] = {other, fixed};
    EXPECT_EQ(shell.drag(both, outer).answer, DOR_NODROP);
    WPObject *pair[] = {inner, other};
    wps::DragResult r = shell.drag(pair, shell.desktop());
    EXPECT_TRUE(r.dropped);
    EXPECT_EQ(folderOf(inner), shell.desktop());
}

TEST_F(ObjectTest, MoveKeepsFoldersOutOfThemselves) {
    WPFolder *outer = make("WPFolder");
    WPFolder *inner = make("WPFolder", "", outer);
    EXPECT_FALSE(shell.move(outer, inner));
    EXPECT_FALSE(shell.move(outer, outer));
    EXPECT_FALSE(shell.move(outer, make("WPObject")));   /* not a folder */
    EXPECT_TRUE(shell.move(inner, shell.desktop()));
    EXPECT_TRUE(shell.move(outer, inner));
    EXPECT_EQ(shell.contents(inner), std::vector<WPObject *>{outer});
}

TEST_F(ObjectTest, CopyCarriesTheStateButNotTheId) {
    Vault *v = make("Vault", "TITLE=Cellar;OBJECTID=<CELLAR>;NOMOVE=YES");
    Vault_Knock(v, 4);
    WPFolder *target = make("WPFolder");
    WPObject *copy = shell.copy(v, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, v);
    EXPECT_EQ(SOM_GetClass(copy), VaultClassData.classObject);
    EXPECT_EQ(titleOf(copy), "Cellar");
    EXPECT_EQ(styleOf(copy), OBJSTYLE_NOMOVE);
    EXPECT_EQ(vaultData(copy)->knocks, 4u);
    EXPECT_EQ(folderOf(copy), target);
    EXPECT_EQ(WP_CALL(WPObject, wpQueryObjectID, copy)(copy), nullptr);
    EXPECT_EQ(shell.byObjectId("<CELLAR>"), v);
    EXPECT_NE(handleOf(copy), handleOf(v));
}

TEST_F(ObjectTest, ShadowStandsForItsObject) {
    WPObject *obj = make("WPFolder", "TITLE=Letters");
    WPFolder *target = make("WPFolder");
    WPObject *shadow = shell.shadow(obj, target);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shell.linkOf(shadow), obj);
    EXPECT_EQ(shell.linkOf(obj), nullptr);
    EXPECT_EQ(titleOf(shadow), "Letters");
    EXPECT_EQ(folderOf(shadow), target);
    SOMClass *cls = SOM_GetClass(shadow);
    EXPECT_STREQ(WP_CALL(M_WPObject, wpclsQueryTitle, cls)(cls), "Shadow");
    /* The link survives a save and a wake. */
    ASSERT_TRUE(shell.saveNow(shadow));
    auto saved = home.find(handleOf(shadow));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->className, "WPShadow");
    ULONG handle = handleOf(shadow);
    ASSERT_TRUE(shell.destroy(shadow));
    WPObject *woken = shell.wake("WPShadow", handle, saved->state, target);
    ASSERT_NE(woken, nullptr);
    EXPECT_EQ(shell.linkOf(woken), obj);
}

TEST_F(ObjectTest, DeleteTakesTheContentsOrNothing) {
    WPFolder *folder = make("WPFolder");
    WPFolder *inner = make("WPFolder", "TITLE=inner", folder);
    WPObject *a = make("WPFolder", "TITLE=a", folder);
    WPObject *kept = make("WPFolder", "TITLE=kept;NODELETE=YES", inner);
    shell.endOfEvent();
    ULONG handleA = handleOf(a);
    ASSERT_TRUE(home.find(handleA).has_value());

    /* A folder that holds, however deep, an object that may not go stays
    ** whole, and the refusal names that object. */
    wps::Shell::Refusal why;
    EXPECT_FALSE(shell.remove(folder, &why));
    EXPECT_EQ(why.object, kept);
    EXPECT_EQ(why.why, "its style forbids it");
    EXPECT_EQ(shell.byHandle(handleA), a);
    EXPECT_TRUE(home.find(handleA).has_value());
    EXPECT_EQ(shell.contents(folder), (std::vector<WPObject *>{inner, a}));
    EXPECT_EQ(shell.contents(inner), std::vector<WPObject *>{kept});

    setStyle(kept, 0);
    ULONG handleFolder = handleOf(folder), handleKept = handleOf(kept);
    EXPECT_TRUE(shell.remove(folder));
    EXPECT_EQ(shell.byHandle(handleFolder), nullptr);
    EXPECT_EQ(shell.byTitle("kept"), nullptr);
    EXPECT_FALSE(home.find(handleA).has_value());
    EXPECT_FALSE(home.find(handleKept).has_value());
}

TEST_F(ObjectTest, Lookups) {
    WPFolder *folder = make("WPFolder", "TITLE=Letters;OBJECTID=<LETTERS>");
    WPObject *inside = make("WPFolder", "TITLE=Letters", folder);
    EXPECT_EQ(shell.byHandle(handleOf(inside)), inside);
    EXPECT_EQ(shell.byObjectId("<letters>"), folder);
    EXPECT_EQ(shell.byObjectId("<NONE>"), nullptr);
    EXPECT_EQ(shell.byTitle("Letters", folder), inside);
    EXPECT_NE(shell.byTitle("Letters"), nullptr);
    EXPECT_EQ(shell.create("NoSuchClass"), nullptr);
    EXPECT_EQ(shell.create("WPFolder", "", make("WPObject")), nullptr);   /* not a folder */
    EXPECT_NE(handleOf(folder), 0u);
    EXPECT_NE(handleOf(folder), handleOf(inside));
}

} // namespace
