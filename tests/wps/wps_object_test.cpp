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

    auto setTitle = SOM_RESOLVE(WPObject, wpSetTitle, obj);
    char text[] = "Letters";
    EXPECT_TRUE(setTitle(obj, text));
    text[0] = 'X';                       /* the title is a copy */
    PSZ title = SOM_RESOLVE(WPObject, wpQueryTitle, obj)(obj);
    EXPECT_STREQ(title, "Letters");
    // A null title is refused and the earlier one stays in place.
    EXPECT_FALSE(setTitle(obj, nullptr));
    EXPECT_STREQ(SOM_RESOLVE(WPObject, wpQueryTitle, obj)(obj), "Letters");

    setStyle(obj, OBJSTYLE_NOMOVE | OBJSTYLE_NORENAME);
    EXPECT_EQ(styleOf(obj), OBJSTYLE_NOMOVE | OBJSTYLE_NORENAME);
    /* A class retitles its own object whatever the style says. */
    EXPECT_TRUE(setTitle(obj, "Letters\n<Private>"));
    EXPECT_EQ(titleOf(obj), "Letters\n<Private>");
    // The style is enforced by the shell's rename and not by wpSetTitle, which has just succeeded
    // on the same object with NORENAME set.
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
        // Each operation returns true only when the shell reports success. The move and both drags
        // also check that the object really arrived in the target.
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
            // Both objects are made anew for each run, since an allowed operation may move, rename
            // or delete its subject, and a style bit must not leak into the next case.
            WPObject *obj = make("WPFolder", "TITLE=Subject");
            WPFolder *target = make("WPFolder");
            if (refused) setStyle(c.onTarget ? target : obj, c.bit);
            // The count and the handle are taken after the set-up and before the operation, so any
            // object left behind by a refused copy or shadow would show as a difference.
            size_t count = shell.objectCount();
            ULONG handle = handleOf(obj);
            EXPECT_EQ(c.op(shell, obj, target), !refused);
            if (refused) {
                // The object is touched again only after a refusal. After an allowed delete the
                // pointer would no longer refer to a live object.
                EXPECT_EQ(shell.byHandle(handle), obj);
                EXPECT_EQ(folderOf(obj), shell.desktop());
                EXPECT_EQ(titleOf(obj), "Subject");
                EXPECT_EQ(shell.objectCount(), count);
            }
        }
    }
}

/* A folder's answer for each operation: a move, a copy or a link of
** objects whose style allows it; never itself, and never one of its own
** folders moved or copied into it. */
TEST_F(ObjectTest, DragAnswers) {
    WPFolder *outer = make("WPFolder");
    // Putting inner inside outer gives the table its cycle cases: outer may be linked into inner,
    // but neither moved nor copied there.
    WPFolder *inner = make("WPFolder", "", outer);
    WPFolder *other = make("WPFolder");
    WPFolder *closed = make("WPFolder", "NODROP=YES");
    WPObject *noMove = make("WPFolder", "NOMOVE=YES");
    WPObject *noCopy = make("WPFolder", "NOCOPY=YES");
    WPObject *noLink = make("WPFolder", "NOLINK=YES");
    WPObject *plain = make("WPObject");
    struct Case {
        const char *name;
        WPObject   *item;
        WPObject   *target;
        USHORT      operation;
        USHORT      answer;
        USHORT      op;
    };
    // The last column is the operation the folder would carry out, and 0 when it refuses.
    // DO_DEFAULT comes back as DO_MOVE, which is why NOMOVE also refuses a default drag.
    const Case cases[] = {
        {"by default", outer, other, DO_DEFAULT, DOR_DROP, DO_MOVE},
        {"a move", outer, other, DO_MOVE, DOR_DROP, DO_MOVE},
        {"a copy", outer, other, DO_COPY, DOR_DROP, DO_COPY},
        {"a link", outer, other, DO_LINK, DOR_DROP, DO_LINK},
        {"an unknown operation", outer, other, DO_UNKNOWN, DOR_NODROPOP, 0},
        {"moved onto itself", outer, outer, DO_MOVE, DOR_NODROP, 0},
        {"copied onto itself", outer, outer, DO_COPY, DOR_NODROP, 0},
        {"linked onto itself", outer, outer, DO_LINK, DOR_NODROP, 0},
        {"moved into its own contents", outer, inner, DO_DEFAULT, DOR_NODROP, 0},
        {"copied into its own contents", outer, inner, DO_COPY, DOR_NODROP, 0},
        {"linked into its own contents", outer, inner, DO_LINK, DOR_DROP, DO_LINK},
        {"NOMOVE moved", noMove, other, DO_DEFAULT, DOR_NODROP, 0},
        {"NOMOVE copied", noMove, other, DO_COPY, DOR_DROP, DO_COPY},
        {"NOCOPY copied", noCopy, other, DO_COPY, DOR_NODROP, 0},
        {"NOCOPY linked", noCopy, other, DO_LINK, DOR_DROP, DO_LINK},
        {"NOLINK linked", noLink, other, DO_LINK, DOR_NODROP, 0},
        {"NOLINK moved", noLink, other, DO_MOVE, DOR_DROP, DO_MOVE},
        {"onto a folder that takes no drops", outer, closed, DO_COPY, DOR_NEVERDROP, 0},
        {"onto a plain object", outer, plain, DO_DEFAULT, DOR_NEVERDROP, 0},
    };
    for (const Case &c : cases) {
        DRAGITEM item{NULLHANDLE, c.item, 0, 0};
        DRAGINFO info{sizeof(DRAGINFO), sizeof(DRAGITEM), c.operation, NULLHANDLE, 0, 0, 1, &item};
        // wpDragOver answers without moving anything, so the same objects can serve every row. The
        // answer is in the low half of the result and the operation in the high half: the first
        // row gives DOR_DROP and DO_MOVE.
        MRESULT answer = SOM_RESOLVE(WPObject, wpDragOver, c.target)(c.target, NULLHANDLE, &info);
        EXPECT_EQ(SHORT1FROMMR(answer), c.answer) << c.name;
        EXPECT_EQ(SHORT2FROMMR(answer), c.op) << c.name;
        /* The shell's question is the same one. */
        WPObject *items[] = {c.item};
        EXPECT_EQ(shell.dragOver(items, c.target, c.operation).answer, c.answer) << c.name;
    }
    /* Two items: both must be able to move. */
    WPObject *both[] = {other, noMove};
    // One item that may not move is enough to refuse the whole drag, although other could have
    // gone alone.
    EXPECT_EQ(shell.drag(both, outer).answer, DOR_NODROP);
    WPObject *pair[] = {inner, other};
    // Here inner leaves outer while other is already on the desktop. An item that is already in
    // the target does not spoil the drop.
    wps::DragResult r = shell.drag(pair, shell.desktop());
    EXPECT_TRUE(r.dropped);
    EXPECT_EQ(folderOf(inner), shell.desktop());
}

/* A drop does what its operation says: the object moves, a copy of it
** or a shadow of it comes into the folder. */
TEST_F(ObjectTest, ADropMovesCopiesOrLinks) {
    WPObject *obj = make("WPFolder", "TITLE=Letters");
    WPFolder *target = make("WPFolder");
    WPObject *items[] = {obj};

    wps::DragResult copied = shell.drag(items, target, DO_COPY);
    EXPECT_TRUE(copied.dropped);
    EXPECT_EQ(copied.operation, DO_COPY);
    ASSERT_EQ(shell.contents(target).size(), 1u);
    // The copy is the sole entry at this point. Later arrivals are added behind it, which is why
    // the shadow is looked for at the back.
    WPObject *copy = shell.contents(target).front();
    EXPECT_NE(copy, obj);
    EXPECT_EQ(titleOf(copy), "Letters");
    // A null link tells a real copy from a shadow, whose link is the original.
    EXPECT_EQ(shell.linkOf(copy), nullptr);
    EXPECT_EQ(folderOf(obj), shell.desktop());

    EXPECT_TRUE(shell.drag(items, target, DO_LINK).dropped);
    ASSERT_EQ(shell.contents(target).size(), 2u);
    EXPECT_EQ(shell.linkOf(shell.contents(target).back()), obj);
    EXPECT_EQ(folderOf(obj), shell.desktop());

    EXPECT_TRUE(shell.drag(items, target, DO_MOVE).dropped);
    EXPECT_EQ(folderOf(obj), target);

    /* Dropped without being asked about first, a drop the folder would
    ** have refused does nothing. */
    setStyle(obj, OBJSTYLE_NOCOPY);
    // The drag structures are filled in by hand so that wpDrop is called with no wpDragOver before
    // it. The folder must check the item's style again by itself.
    DRAGITEM item{NULLHANDLE, obj, 0, 0};
    DRAGINFO info{sizeof(DRAGINFO), sizeof(DRAGITEM), DO_COPY, NULLHANDLE, 0, 0, 1, &item};
    WPFolder *other = make("WPFolder");
    EXPECT_EQ(LONGFROMMR(SOM_RESOLVE(WPObject, wpDrop, other)(other, NULLHANDLE, &info, &item)), FALSE);
    EXPECT_TRUE(shell.contents(other).empty());
}

/* Move, copy, shadow and create ask the target folder as a drop would: a
** folder that takes no drops is filled by none of them, and nothing
** changes.  Taking an object out of such a folder asks nothing of it. */
TEST_F(ObjectTest, NothingEntersAFolderThatRefusesTheDrop) {
    WPFolder *closed = make("WPFolder", "TITLE=Closed");
    WPObject *inside = make("WPFolder", "TITLE=Inside", closed);
    // The style is set after inside has been created, because creation asks the folder too: with
    // NODROP already in force, inside could not have been put there.
    setStyle(closed, OBJSTYLE_NODROP);
    WPObject *obj = make("WPFolder", "TITLE=Subject");
    size_t count = shell.objectCount();

    EXPECT_FALSE(shell.move(obj, closed));
    EXPECT_EQ(shell.copy(obj, closed), nullptr);
    EXPECT_EQ(shell.shadow(obj, closed), nullptr);
    // Starting from None proves that the refusal below was written by the call. The successful
    // create further down must in turn set it back from Folder to None.
    wps::CreateRefusal why = wps::CreateRefusal::None;
    EXPECT_EQ(shell.create("WPFolder", "TITLE=New", closed, &why), nullptr);
    EXPECT_EQ(why, wps::CreateRefusal::Folder);
    EXPECT_EQ(shell.contents(closed), std::vector<WPObject *>{inside});
    EXPECT_EQ(folderOf(obj), shell.desktop());
    EXPECT_EQ(shell.objectCount(), count);

    EXPECT_TRUE(shell.move(inside, shell.desktop()));
    EXPECT_TRUE(shell.contents(closed).empty());

    /* Open again, it takes each of them; a new object may forbid moves of
    ** its own. */
    setStyle(closed, 0);
    EXPECT_TRUE(shell.move(obj, closed));
    EXPECT_NE(shell.copy(obj, closed), nullptr);
    EXPECT_NE(shell.shadow(obj, closed), nullptr);
    // NOMOVE in the setup string does not stop the object from being placed, since creation is not
    // treated as a move of the new object.
    EXPECT_NE(shell.create("WPFolder", "NOMOVE=YES", closed, &why), nullptr);
    EXPECT_EQ(why, wps::CreateRefusal::None);
    // The four are the moved object, its copy, its shadow and the new folder; inside has already
    // left.
    EXPECT_EQ(shell.contents(closed).size(), 4u);

    EXPECT_EQ(shell.create("NoSuchClass", "", nullptr, &why), nullptr);
    EXPECT_EQ(why, wps::CreateRefusal::UnknownClass);
    // The class is known here, but a keyword without a value makes the setup fail, so the reason
    // differs from the one for an unknown class.
    EXPECT_EQ(shell.create("WPFolder", "NOSUCHKEY", nullptr, &why), nullptr);
    EXPECT_EQ(why, wps::CreateRefusal::NotMade);
}

TEST_F(ObjectTest, MoveKeepsFoldersOutOfThemselves) {
    WPFolder *outer = make("WPFolder");
    WPFolder *inner = make("WPFolder", "", outer);
    // Moving outer into its own child would cut both off from the desktop in a closed ring, so the
    // target's ancestors matter and not just the target itself.
    EXPECT_FALSE(shell.move(outer, inner));
    EXPECT_FALSE(shell.move(outer, outer));
    EXPECT_FALSE(shell.move(outer, make("WPObject")));   /* not a folder */
    EXPECT_TRUE(shell.move(inner, shell.desktop()));
    // The same move that was refused above now succeeds, because inner no longer lies inside
    // outer.
    EXPECT_TRUE(shell.move(outer, inner));
    EXPECT_EQ(shell.contents(inner), std::vector<WPObject *>{outer});
}

TEST_F(ObjectTest, CopyCarriesTheStateButNotTheId) {
    // NOMOVE is set to show two things: it does not hinder a copy, and the copy receives it as
    // part of its style.
    Vault *v = make("Vault", "TITLE=Cellar;OBJECTID=<CELLAR>;NOMOVE=YES");
    Vault_Knock(v, 4);
    WPFolder *target = make("WPFolder");
    WPObject *copy = shell.copy(v, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, v);
    EXPECT_EQ(SOM_GetClass(copy), VaultClassData.classObject);
    EXPECT_EQ(titleOf(copy), "Cellar");
    EXPECT_EQ(styleOf(copy), OBJSTYLE_NOMOVE);
    // The knock count lives in the subclass's own instance data, so a copy that carried only the
    // title and style would show 0 here instead of 4.
    EXPECT_EQ(vaultData(copy)->knocks, 4u);
    EXPECT_EQ(folderOf(copy), target);
    // An object id belongs to one object. If the copy took it along, the lookup below could not be
    // relied on to find the original.
    EXPECT_EQ(SOM_RESOLVE(WPObject, wpQueryObjectID, copy)(copy), nullptr);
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
    EXPECT_STREQ(SOM_RESOLVE(M_WPObject, wpclsQueryTitle, cls)(cls), "Shadow");
    /* The link survives a save and a wake. */
    ASSERT_TRUE(shell.saveNow(shadow));
    // The record is fetched before the shadow is destroyed and kept in a local, because the wake
    // below needs its state afterwards. The handle is read early for the same reason: the pointer
    // is dead after destroy.
    auto saved = home.find(handleOf(shadow));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->className, "WPShadow");
    ULONG handle = handleOf(shadow);
    ASSERT_TRUE(shell.destroy(shadow));
    // Waking under the old handle with the saved state must find the link again. This works while
    // obj itself still exists in the shell.
    WPObject *woken = shell.wake("WPShadow", handle, saved->state, target);
    ASSERT_NE(woken, nullptr);
    EXPECT_EQ(shell.linkOf(woken), obj);
}

TEST_F(ObjectTest, DeleteTakesTheContentsOrNothing) {
    WPFolder *folder = make("WPFolder");
    WPFolder *inner = make("WPFolder", "TITLE=inner", folder);
    WPObject *a = make("WPFolder", "TITLE=a", folder);
    WPObject *kept = make("WPFolder", "TITLE=kept;NODELETE=YES", inner);
    // Ending the event gets the new objects written to home. The later checks that records stay or
    // vanish mean something only if they were there first.
    shell.endOfEvent();
    ULONG handleA = handleOf(a);
    ASSERT_TRUE(home.find(handleA).has_value());

    /* A folder that holds, however deep, an object that may not go stays
    ** whole, and the refusal names that object. */
    wps::Shell::Refusal why;
    // The object that may not go lies two levels down, in inner. The whole tree must therefore be
    // examined before anything is deleted, or a could be gone by the time kept is reached.
    EXPECT_FALSE(shell.remove(folder, &why));
    EXPECT_EQ(why.object, kept);
    EXPECT_EQ(why.why, "its style forbids it");
    EXPECT_EQ(shell.byHandle(handleA), a);
    EXPECT_TRUE(home.find(handleA).has_value());
    EXPECT_EQ(shell.contents(folder), (std::vector<WPObject *>{inner, a}));
    EXPECT_EQ(shell.contents(inner), std::vector<WPObject *>{kept});

    setStyle(kept, 0);
    // The handles are read while the objects exist. After the removal they are the means of asking
    // about them, as the pointers may no longer be used.
    ULONG handleFolder = handleOf(folder), handleKept = handleOf(kept);
    EXPECT_TRUE(shell.remove(folder));
    EXPECT_EQ(shell.byHandle(handleFolder), nullptr);
    EXPECT_EQ(shell.byTitle("kept"), nullptr);
    // Removal also takes the stored records, including that of kept, which was not a direct child
    // of the deleted folder.
    EXPECT_FALSE(home.find(handleA).has_value());
    EXPECT_FALSE(home.find(handleKept).has_value());
}

TEST_F(ObjectTest, Lookups) {
    WPFolder *folder = make("WPFolder", "TITLE=Letters;OBJECTID=<LETTERS>");
    WPObject *inside = make("WPFolder", "TITLE=Letters", folder);
    EXPECT_EQ(shell.byHandle(handleOf(inside)), inside);
    EXPECT_EQ(shell.byObjectId("<letters>"), folder);
    EXPECT_EQ(shell.byObjectId("<NONE>"), nullptr);
    // Given a folder, the search looks at what is in it: the result is inside, although the folder
    // itself has the same title.
    EXPECT_EQ(shell.byTitle("Letters", folder), inside);
    // Without a folder two objects match, so the test asks only that one is found and leaves open
    // which.
    EXPECT_NE(shell.byTitle("Letters"), nullptr);
    EXPECT_EQ(shell.create("NoSuchClass"), nullptr);
    EXPECT_EQ(shell.create("WPFolder", "", make("WPObject")), nullptr);   /* not a folder */
    EXPECT_NE(handleOf(folder), 0u);
    EXPECT_NE(handleOf(folder), handleOf(inside));
}

} // namespace
