/*
** wps_setup_test.cpp: the setup-string scanner and WPObject's own setup
** keywords.
*/
#include <cstring>
#include <string>
#include <vector>

#include "shellfix.h"

namespace {

using SetupTest = ShellTest;

struct ScanCase {
    const char *setup;
    const char *key;
    ULONG       bufferSize;
    BOOL        found;
    const char *value;   /* when found */
};

TEST_F(SetupTest, ScanSetupString) {
    const ScanCase cases[] = {
        {"PASSWORD=Secret1;", "PASSWORD", 20, TRUE, "Secret1"},
        {"XPASSWORD=abc;", "PASSWORD", 20, FALSE, nullptr},             /* whole keyword */
        {"XPASSWORD=abc;PASSWORD=def;", "PASSWORD", 20, TRUE, "def"},
        {"PASSWORDX=abc;", "PASSWORD", 20, FALSE, nullptr},
        {"password=MiXed;", "PASSWORD", 20, TRUE, "MiXed"},             /* keyword case only */
        {"PASSWORD;TITLE=x;", "PASSWORD", 20, FALSE, nullptr},          /* missing '=' */
        {"TITLE=x;PASSWORD", "PASSWORD", 20, FALSE, nullptr},
        {"TITLE=a;PASSWORD=last", "PASSWORD", 20, TRUE, "last"},        /* no final ';' */
        {"PASSWORD=abc;;", "PASSWORD", 20, TRUE, "abc"},                /* trailing ';' */
        {"PASSWORD=;", "PASSWORD", 20, TRUE, ""},                       /* empty value */
        {"PASSWORD=", "PASSWORD", 1, TRUE, ""},
        {"PASSWORD=a=b;", "PASSWORD", 20, TRUE, "a=b"},
        {"PASSWORD=first;PASSWORD=second;", "PASSWORD", 20, TRUE, "first"},
        {"=abc;PASSWORD=ok;", "PASSWORD", 20, TRUE, "ok"},
        {"PASSWORD=abcd;", "PASSWORD", 5, TRUE, "abcd"},                /* exact fit */
        {"PASSWORD=abcde;", "PASSWORD", 5, FALSE, nullptr},             /* never cut */
        {"PASSWORD=12345678901234567890;", "PASSWORD", 20, FALSE, nullptr},
        {"", "PASSWORD", 20, FALSE, nullptr},
        {"TITLE=x;", "", 20, FALSE, nullptr},
    };
    WPObject *obj = make("WPFolder");
    auto scan = SOM_RESOLVE(WPObject, wpScanSetupString, obj);
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " / " + c.key);
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        ULONG cb = c.bufferSize;
        EXPECT_EQ(scan(obj, c.setup, c.key, buffer, &cb), c.found);
        if (c.found) {
            EXPECT_STREQ(buffer, c.value);
            EXPECT_EQ(cb, std::strlen(c.value) + 1);
        } else {
            EXPECT_EQ(buffer[0], '#');
            EXPECT_EQ(cb, c.bufferSize);
        }
    }
    /* A null buffer asks for the size. */
    ULONG cb = 0;
    EXPECT_TRUE(scan(obj, "TITLE=Letters", "TITLE", nullptr, &cb));
    EXPECT_EQ(cb, 8u);
    EXPECT_FALSE(scan(obj, nullptr, "TITLE", nullptr, &cb));
}

TEST_F(SetupTest, TitleObjectIdAndStyle) {
    WPObject *obj = make("WPFolder", "TITLE=Letters;OBJECTID=<MY_LETTERS>;NODELETE=YES;");
    EXPECT_EQ(titleOf(obj), "Letters");
    EXPECT_EQ(shell.byObjectId("<MY_LETTERS>"), obj);
    EXPECT_STREQ(SOM_RESOLVE(WPObject, wpQueryObjectID, obj)(obj), "<MY_LETTERS>");
    EXPECT_EQ(styleOf(obj), OBJSTYLE_NODELETE);

    EXPECT_TRUE(shell.setup(obj, "nodelete=no;NORENAME=yes"));
    EXPECT_EQ(styleOf(obj), OBJSTYLE_NORENAME);
    /* Keywords of subclasses are left to them. */
    EXPECT_TRUE(shell.setup(obj, "PASSWORD=abc;CLOSELOCK=YES;"));
    EXPECT_TRUE(shell.setup(obj, ""));
}

TEST_F(SetupTest, RefusedStringsChangeNothing) {
    WPObject *obj = make("WPFolder", "TITLE=Kept;OBJECTID=<KEPT>");
    WPObject *other = make("WPFolder");
    const char *refused[] = {
        "TITLE=New;BROKEN",            /* a pair without '=' */
        "TITLE=New;=x",                /* an empty keyword */
        "TITLE=New;NOMOVE=MAYBE",      /* a value that is neither YES nor NO */
        "TITLE=New;OBJECTID=NOBRACKETS",
    };
    for (const char *setup : refused) {
        EXPECT_FALSE(shell.setup(obj, setup)) << setup;
        EXPECT_EQ(titleOf(obj), "Kept") << setup;
        EXPECT_EQ(styleOf(obj), 0u) << setup;
    }
    /* An object id is one object's. */
    EXPECT_FALSE(shell.setup(other, "OBJECTID=<kept>"));
    EXPECT_EQ(shell.byObjectId("<KEPT>"), obj);
    /* Creation with a refused string makes no object. */
    size_t count = shell.objectCount();
    EXPECT_EQ(shell.create("WPFolder", "OBJECTID=<KEPT>"), nullptr);
    EXPECT_EQ(shell.objectCount(), count);
}

/* A class that cannot make an object whole refuses it through wpSetup,
** which every new object is asked, with an empty string when none is
** given; a woken object is not asked. */
std::vector<std::string> setupsSeen;

BOOL refusingSetup(WPObject *, PCSZ pszSetupString) {
    setupsSeen.emplace_back(pszSetupString != nullptr ? pszSetupString : "(null)");
    return FALSE;
}

TEST_F(SetupTest, ANewObjectIsAskedEvenWithoutASetupString) {
    WPObject *first = make("Vault");
    ASSERT_NE(first, nullptr);
    /* The method table that every Vault object shares. */
    somMethodPtr *slot = &first->mtab->entries[uintptr_t(WPObjectClassData.wpSetup)];
    somMethodPtr real = *slot;
    *slot = reinterpret_cast<somMethodPtr>(refusingSetup);
    setupsSeen.clear();
    size_t count = shell.objectCount();
    WPObject *refused = shell.create("Vault");
    WPObject *woken = shell.wake("Vault", 7001, wps::StateRecord{});
    *slot = real;

    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(setupsSeen, std::vector<std::string>{""});
    EXPECT_NE(woken, nullptr);
    EXPECT_EQ(shell.objectCount(), count + 1);
    EXPECT_NE(shell.create("Vault"), nullptr);
}

} // namespace
