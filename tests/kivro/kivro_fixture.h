// kivro_fixture.h: a running shell with the Kivro class loaded from its
// module, a scripted person in front of the screen, and calls of the
// class's methods the way a client makes them (through the tokens of the
// class-data records that the module exports).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basedos.h"
#include "frame/kivro.h"
#include "lockup.h"
#include "prf.h"
#include "pm/frontend.h"
#include "pm/front/scripted.h"
#include "wps/host/shell.h"
#include "somcall.hpp"

// The exported records, found by ordinal as a client of the module finds them.
struct KivroExports {
    HMODULE hmod = 0;
    KivroClassDataStructure *classData = nullptr;
    KivroCClassDataStructure *cclassData = nullptr;
    M_KivroClassDataStructure *metaClassData = nullptr;
    M_KivroCClassDataStructure *metaCClassData = nullptr;
    SOMClass *(*newClass)(LONG, LONG) = nullptr;
    SOMClass *(*metaNewClass)(LONG, LONG) = nullptr;

    bool load()
    {
        CHAR fail[100] = "";
        if (DosLoadModule(fail, sizeof(fail), "kivro", &hmod) != NO_ERROR)
            return false;
        PFN pfn[7] = {};
        for (ULONG ordinal = 1; ordinal <= 6; ordinal++)
            if (DosQueryProcAddr(hmod, ordinal, nullptr, &pfn[ordinal]) != NO_ERROR)
                return false;
        classData = reinterpret_cast<KivroClassDataStructure *>(pfn[1]);
        newClass = reinterpret_cast<SOMClass *(*)(LONG, LONG)>(pfn[2]);
        metaNewClass = reinterpret_cast<SOMClass *(*)(LONG, LONG)>(pfn[3]);
        cclassData = reinterpret_cast<KivroCClassDataStructure *>(pfn[4]);
        metaCClassData = reinterpret_cast<M_KivroCClassDataStructure *>(pfn[5]);
        metaClassData = reinterpret_cast<M_KivroClassDataStructure *>(pfn[6]);
        return true;
    }
};

// Calls of Kivro's new methods through its tokens.
struct KivroCalls {
    KivroClassDataStructure *cd;

    template <typename T> som::Method<T> proc(WPObject *obj, somMToken token) const
    {
        return som::resolve<T>(obj, token);
    }
    BOOL lock(WPObject *o) const { return proc<somTD_Kivro_LockF>(o, cd->LockF)(o); }
    BOOL unlock(WPObject *o) const { return proc<somTD_Kivro_UnLockF>(o, cd->UnLockF)(o); }
    BOOL ask(WPObject *o) const { return proc<somTD_Kivro_AskPassword>(o, cd->AskPassword)(o); }
    KivroInfo info(WPObject *o) const
    {
        KivroInfo i{};
        proc<somTD_Kivro_QueryInfo>(o, cd->QueryInfo)(o, &i);
        return i;
    }
    void setInfo(WPObject *o, KivroInfo i) const { proc<somTD_Kivro_SetInfo>(o, cd->SetInfo)(o, &i); }
};

inline std::string titleOf(WPObject *o) { return SOM_RESOLVE(WPObject, wpQueryTitle, o)(o); }
inline ULONG styleOf(WPObject *o) { return SOM_RESOLVE(WPObject, wpQueryStyle, o)(o); }

// Puts a stand-in in the place of one method of Kivro's parent class while
// it lives: what Kivro's parent calls reach.
class ParentStandIn {
public:
    ParentStandIn(const KivroCClassDataStructure *ccd, somMToken token, somMethodPtr proc)
        : slot_(&ccd->parentMtab->mtab->entries[uintptr_t(token)]), saved_(*slot_)
    {
        *slot_ = proc;
    }
    ~ParentStandIn() { *slot_ = saved_; }
    ParentStandIn(const ParentStandIn &) = delete;
    ParentStandIn &operator=(const ParentStandIn &) = delete;

private:
    somMethodPtr *slot_;
    somMethodPtr saved_;
};

// Records what the class inserts into menus and notebooks.
class RecordingViews : public wps::FakeViewHost {
public:
    BOOL insertMenuItems(HWND, ULONG position, HMODULE hmod, ULONG menuId, ULONG subMenuId) override
    {
        menus.push_back({position, hmod, menuId, subMenuId});
        return TRUE;
    }
    ULONG insertSettingsPage(HWND, const PAGEINFO &page) override
    {
        pages.push_back(page);
        return ULONG(pages.size());
    }
    struct MenuInsert { ULONG position; HMODULE hmod; ULONG menuId; ULONG subMenuId; };
    std::vector<MenuInsert> menus;
    std::vector<PAGEINFO> pages;
};

class KivroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever ran before in this process: no lock-up record and no
        // default-password setting.
        for (HINI hini : {HINI_USERPROFILE, HINI_SYSTEMPROFILE})
            PrfWriteProfileData(hini, LOCKUP_APP, LOCKUP_KEY, nullptr, 0);
        PrfWriteProfileData(HINI_USERPROFILE, "Kivro", "DefaultPassword", nullptr, 0);
        wps::ShellConfig config;
        config.sink = &home;
        config.views = &views;
        config.dialogActive = [] { return pm::dialogActive(); };
        ASSERT_TRUE(shell.start(config));
        kivroClass = shell.loadClass("Kivro", "kivro");
        ASSERT_NE(kivroClass, nullptr);
        ASSERT_TRUE(exports.load());
        kivro.cd = exports.classData;
        person = std::make_shared<pm::ScriptedFrontEnd>();
        pm::setFrontEnd(person);
        shell.endOfEvent();
    }
    void TearDown() override
    {
        shell.shutdown();
        pm::setFrontEnd(nullptr);
        DosFreeModule(exports.hmod);
    }

    WPObject *folder(const char *title = "Letters", const char *setup = "")
    {
        std::string s = std::string("TITLE=") + title + ";" + setup;
        WPObject *obj = shell.create("Kivro", s);
        EXPECT_NE(obj, nullptr);
        shell.endOfEvent();
        return obj;
    }

    // The saved value of a folder under the class key "Kivro".
    std::optional<wps::StateValue> saved(WPObject *obj, ULONG key)
    {
        auto entry = home.find(SOM_RESOLVE(WPObject, wpQueryHandle, obj)(obj));
        if (!entry)
            return std::nullopt;
        auto v = entry->state.lookup("Kivro", key);
        if (!v)
            return std::nullopt;
        return v->value();
    }

    // The folder's own record, every byte of it, as the object holds it.
    KivroInfo *record(WPObject *obj)
    {
        return static_cast<KivroInfo *>(somDataResolve(obj, exports.cclassData->instanceDataToken));
    }

    wps::MemoryStateSink home;
    RecordingViews views;
    wps::Shell shell;
    SOMClass *kivroClass = nullptr;
    KivroExports exports;
    KivroCalls kivro{nullptr};
    std::shared_ptr<pm::ScriptedFrontEnd> person;
};
