// The class-level behaviour carried by M_Kivro: the title, the icon and the
// description of where it lies, and the module handle taken at class
// initialisation.
#include "kivro_fixture.h"

#include <cstddef>
#include <cstring>

#include "pm/pointer.h"
#include "res/kivrores.h"

namespace {

// The part of ICONINFO that the class fills: up to and including resid.
constexpr ULONG kFilled = offsetof(ICONINFO, cbIconData);

}  // namespace

using MetaTest = KivroTest;

TEST_F(MetaTest, TitleIsAlwaysTheSameConstant)
{
    // Two pointers are compared below, not two texts: each call must return the same storage, not
    // a fresh copy.
    PSZ first = SOM_RESOLVE(M_WPObject, wpclsQueryTitle, kivroClass)(kivroClass);
    EXPECT_STREQ(first, "Kivro");
    EXPECT_EQ(SOM_RESOLVE(M_WPObject, wpclsQueryTitle, kivroClass)(kivroClass), first);
}

TEST_F(MetaTest, IconDataAnswersBySize)
{
    // Size 0 asks how much room is needed and gets kFilled. Any other size below kFilled gets 0
    // and writes nothing. From kFilled upwards the fields are filled, and the answer stays kFilled
    // even when the caller offers the whole structure.
    struct Case { ULONG cb; ULONG result; bool filled; } cases[] = {
        {0, kFilled, false},
        {kFilled - 1, 0, false},
        {19, 0, false},
        {kFilled, kFilled, true},
        {sizeof(ICONINFO), kFilled, true},
    };
    for (const Case &c : cases) {
        ICONINFO info;
        // The pattern makes every write visible. The copy is taken after cb is set, so the
        // comparison for the unfilled cases covers all the bytes.
        std::memset(&info, 0xAB, sizeof(info));
        info.cb = c.cb;
        ICONINFO before = info;
        EXPECT_EQ(SOM_RESOLVE(M_WPObject, wpclsQueryIconData, kivroClass)(kivroClass, &info), c.result) << c.cb;
        if (c.filled) {
            EXPECT_EQ(info.fFormat, ULONG(ICON_RESOURCE));
            EXPECT_EQ(info.pszFileName, nullptr);
            EXPECT_EQ(info.hmod, exports.hmod);
            EXPECT_EQ(info.resid, ULONG(ID_KIVROICON));
            // The two fields behind resid must keep the pattern even when cb covers them.
            EXPECT_EQ(info.cbIconData, before.cbIconData);
            EXPECT_EQ(info.pIconData, before.pIconData);
        } else {
            EXPECT_EQ(std::memcmp(&info, &before, sizeof(info)), 0) << c.cb;
        }
    }
    // A null pointer counts as a question for the size, just like cb 0.
    EXPECT_EQ(SOM_RESOLVE(M_WPObject, wpclsQueryIconData, kivroClass)(kivroClass, nullptr), kFilled);
}

// The sizes the class's contract gives for its 32-bit target: the icon
// data it fills is 20 bytes of a 28-byte ICONINFO, a page's PAGEINFO 52
// bytes.  A 64-bit host's 8-byte pointers make them 24, 40 and 80.
TEST_F(MetaTest, StructuresHaveTheSizesOfTheTarget)
{
    struct Sizes { ULONG iconFilled, iconInfo, pageInfo; };
    constexpr Sizes expected = sizeof(void *) == 4 ? Sizes{20, 28, 52} : Sizes{24, 40, 80};
    EXPECT_EQ(sizeof(ICONINFO), expected.iconInfo);
    EXPECT_EQ(sizeof(PAGEINFO), expected.pageInfo);
    auto iconData = SOM_RESOLVE(M_WPObject, wpclsQueryIconData, kivroClass);
    EXPECT_EQ(iconData(kivroClass, nullptr), expected.iconFilled);
    ICONINFO info{};
    info.cb = expected.iconFilled - 1;
    EXPECT_EQ(iconData(kivroClass, &info), 0u);
    info.cb = expected.iconFilled;
    EXPECT_EQ(iconData(kivroClass, &info), expected.iconFilled);
    EXPECT_EQ(info.resid, ULONG(ID_KIVROICON));
}

TEST_F(MetaTest, EachIconQueryLoadsAnewAndTheLastIsDestroyedAtTheEnd)
{
    HPOINTER first = SOM_RESOLVE(M_WPObject, wpclsQueryIcon, kivroClass)(kivroClass);
    HPOINTER second = SOM_RESOLVE(M_WPObject, wpclsQueryIcon, kivroClass)(kivroClass);
    ASSERT_NE(first, NULLHANDLE);
    ASSERT_NE(second, NULLHANDLE);
    // Each query hands out a new handle, and the class remembers only the latest.
    EXPECT_NE(first, second);
    EXPECT_TRUE(pm::pointerAlive(first));
    EXPECT_TRUE(pm::pointerAlive(second));

    // Shutting down destroys the second pointer, the one the class still holds. The first has
    // dropped out of its sight and belongs to the caller, so the test destroys it itself. TearDown
    // calls shutdown once more after this.
    shell.shutdown();   // wpclsUnInitData on the class
    EXPECT_FALSE(pm::pointerAlive(second));
    EXPECT_TRUE(pm::pointerAlive(first));
    WinDestroyPointer(first);
}

TEST_F(MetaTest, ClassInitialisationKeepsAReferenceToItsModule)
{
    // The shell's load and the class's own load by name: two references.
    HMODULE again = 0;
    CHAR fail[100];
    // The fixture loads the module as "kivro"; the capitals here must lead to the same handle.
    // This load takes a further reference, which DosFreeModule gives back at once.
    ASSERT_EQ(DosLoadModule(fail, sizeof(fail), "KIVRO", &again), NO_ERROR);
    EXPECT_EQ(again, exports.hmod);
    DosFreeModule(again);
    ICONINFO info{};
    info.cb = sizeof(info);
    SOM_RESOLVE(M_WPObject, wpclsQueryIconData, kivroClass)(kivroClass, &info);
    EXPECT_EQ(info.hmod, exports.hmod);
}

// ---- The library's dialogs on the text front end -------------------------

#include "pm/front/textfront.h"

namespace {

// Leaves every message to the default handling, so the dialog shows what its template holds and
// nothing a procedure of the library would add.
MRESULT quietProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Loads the dialog without running it, so no input is needed, and destroys it once its lines are
// copied into the text.
std::string drawn(HMODULE hmod, ULONG id)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, quietProc, hmod, id, nullptr);
    EXPECT_NE(dlg, NULLHANDLE) << id;
    std::string text;
    for (const std::string &line : pm::drawWindow(pm::viewOf(dlg)))
        text += line + "\n";
    WinDestroyWindow(dlg);
    return text;
}

}  // namespace

TEST_F(MetaTest, TextFrontEndDrawsThePromptAndThePageFromTheTemplates)
{
    std::string prompt = drawn(exports.hmod, IDD_PASSWORD);
    // Each label is looked for by itself, so moving controls about does not break the test, but a
    // label split over two lines would.
    for (const char *part : {"Folder access", "Password is hidden.", "Password", "OK", "Cancel"})
        EXPECT_NE(prompt.find(part), std::string::npos) << part << "\n" << prompt;

    std::string page = drawn(exports.hmod, IDD_ACCESSPAGE);
    for (const char *part : {"All passwords are hidden", "New password:", "Verification:",
                             "Use DESKTOP password", "Always locked", "Apply"})
        EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
}

// ---- A subclass's icon data wins ------------------------------------------

namespace {

int iconDataCalls = 0;
struct { somMethodTabs parentMtab; } IconMetaCClassData;

// Counts the call and returns what M_Kivro itself answers, so the icon can still be loaded from
// real data.
ULONG countedIconData(M_WPObject *somSelf, PICONINFO pIconInfo)
{
    iconDataCalls++;
    auto inherited = reinterpret_cast<somTD_M_WPObject_wpclsQueryIconData *>(
        somParentResolve(IconMetaCClassData.parentMtab, M_WPObjectClassData.wpclsQueryIconData));
    return inherited(somSelf, pIconInfo);
}

SOMClass *iconMetaTemp;
SOMClass *iconClassTemp;

// M_IconKivro: a subclass of M_Kivro with its own icon data.
void initIconMeta(SOMClass *parent, SOMClass *meta)
{
    iconMetaTemp = SOM_RESOLVE(SOMClass, somNew, meta)(meta);
    SOM_RESOLVE(SOMClass, somInitClass, iconMetaTemp)(iconMetaTemp, "M_IconKivro", parent, 0, 0, 1, 1);
    SOM_RESOLVE(SOMClass, somOverrideSMethod, iconMetaTemp)(iconMetaTemp, somIdFromString("wpclsQueryIconData"),
                                                            reinterpret_cast<somMethodPtr>(countedIconData));
    IconMetaCClassData.parentMtab = SOM_RESOLVE(SOMClass, somGetPClsMtab, iconMetaTemp)(iconMetaTemp);
    SOM_RESOLVE(SOMClass, somClassReady, iconMetaTemp)(iconMetaTemp);
}

// IconKivro: a subclass of Kivro whose class object is an M_IconKivro.
void initIconClass(SOMClass *parent, SOMClass *meta)
{
    // Nothing is overridden here; the class differs from Kivro only through the metaclass it is
    // made from.
    iconClassTemp = SOM_RESOLVE(SOMClass, somNew, meta)(meta);
    SOM_RESOLVE(SOMClass, somInitClass, iconClassTemp)(iconClassTemp, "IconKivro", parent, 0, 0, 1, 1);
    SOM_RESOLVE(SOMClass, somClassReady, iconClassTemp)(iconClassTemp);
}

}  // namespace

TEST_F(MetaTest, TheIconIsLoadedFromTheIconDataOfTheObjectsOwnClass)
{
    SOMClass *meta = exports.metaClassData->classObject;
    // The class objects outlive a single test, so a repeated run in the same process reuses them.
    // The metaclass is built first because its class object is handed to the second call.
    if (iconClassTemp == nullptr) {
        somConstructClass(initIconMeta, meta, SOM_GetClass(meta), &iconMetaTemp);
        somConstructClass(initIconClass, kivroClass, iconMetaTemp, &iconClassTemp);
    }
    ASSERT_NE(iconClassTemp, nullptr);
    ASSERT_EQ(SOM_GetClass(iconClassTemp), iconMetaTemp);

    // Reset after the building, so that only the query below is counted.
    iconDataCalls = 0;
    HPOINTER icon = SOM_RESOLVE(M_WPObject, wpclsQueryIcon, iconClassTemp)(iconClassTemp);
    EXPECT_NE(icon, NULLHANDLE);
    // wpclsQueryIcon is inherited from M_Kivro, yet it has to ask for the icon data through the
    // method table of the class object it was called on. A direct call to M_Kivro's own procedure
    // would leave the count at 0.
    EXPECT_EQ(iconDataCalls, 1);
}
