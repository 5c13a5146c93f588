/*
** uifix.h: a running shell with its default view host (windows of the
** window system) and its default dialog guard, a scripted front end, the
** Latch templates in front of the module resources and the Latch class
** registered; and small readers of what the windows hold.
*/
#ifndef TESTS_WPS_UIFIX_H
#define TESTS_WPS_UIFIX_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calls.h"
#include "pm/frontend.h"
#include "pm/front/scripted.h"
#include "ui_latch.h"
#include "wps/host/shell.h"

/* Adds the style bits to those the object has. */
inline void setStyle(WPObject *obj, ULONG style) { SOM_RESOLVE(WPObject, wpSetStyle, obj)(obj, styleOf(obj) | style); }

inline std::string windowText(HWND hwnd) {
    char text[256];
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

/* The open views of the object, as its use list holds them. */
inline std::vector<VIEWITEM> openViews(WPObject *obj) {
    std::vector<VIEWITEM> found;
    auto find = SOM_RESOLVE(WPObject, wpFindUseItem, obj);
    for (PUSEITEM p = find(obj, USAGE_OPENVIEW, nullptr); p != nullptr; p = find(obj, USAGE_OPENVIEW, p))
        found.push_back(*reinterpret_cast<PVIEWITEM>(p + 1));
    return found;
}

inline std::vector<std::string> texts(const std::vector<wps::PopupItem> &items) {
    std::vector<std::string> out;
    for (const auto &item : items) out.push_back(item.text);
    return out;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        /* Before the shell starts: it puts its own pages in front. */
        pm::setTemplateSource(latchTemplates());
        pm::setFrontEnd(script);
        wps::ShellConfig config;
        config.sink = &home;
        configure(config);
        ASSERT_TRUE(shell.start(config));
        ASSERT_NE(shell.registerClass(LatchNewClass(1, 1)), nullptr);
        shell.endOfEvent();
    }
    void TearDown() override {
        shell.shutdown();
        pm::setFrontEnd(nullptr);
        pm::setTemplateSource(nullptr);
    }

    /* What a fixture adds to the shell's configuration. */
    virtual void configure(wps::ShellConfig &) {}

    WPObject *make(const char *cls, const char *setup = "", WPFolder *folder = nullptr) {
        WPObject *obj = shell.create(cls, setup, folder);
        EXPECT_NE(obj, nullptr) << cls << " " << setup;
        shell.endOfEvent();
        return obj;
    }

    std::shared_ptr<pm::ScriptedFrontEnd> script = std::make_shared<pm::ScriptedFrontEnd>();
    wps::MemoryStateSink home;
    wps::Shell           shell;
};

#endif
