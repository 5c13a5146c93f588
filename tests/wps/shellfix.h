/*
** shellfix.h: a running shell for a test, with an in-memory home, views
** without windows, a switch for "a dialog is running" and the test class
** Vault registered; and calls of the shell's methods the way a client
** makes them (resolved through the class-data tokens).
*/
#ifndef TESTS_WPS_SHELLFIX_H
#define TESTS_WPS_SHELLFIX_H

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "calls.h"
#include "vault.h"
#include "wps/host/shell.h"

inline void setStyle(WPObject *obj, ULONG style) { SOM_RESOLVE(WPObject, wpSetStyle, obj)(obj, style); }

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        wps::ShellConfig config;
        config.sink = &home;
        config.views = &views;
        config.dialogActive = [this] { return dialog.load(); };
        ASSERT_TRUE(shell.start(config));
        ASSERT_NE(shell.registerClass(VaultNewClass(1, 1)), nullptr);
        shell.endOfEvent();
    }
    void TearDown() override { shell.shutdown(); }

    WPObject *make(const char *cls, const char *setup = "", WPFolder *folder = nullptr) {
        WPObject *obj = shell.create(cls, setup, folder);
        EXPECT_NE(obj, nullptr) << cls << " " << setup;
        return obj;
    }

    wps::MemoryStateSink home;
    wps::FakeViewHost    views;
    std::atomic<bool>    dialog{false};
    wps::Shell           shell;
};

#endif
