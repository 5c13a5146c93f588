/*
** home_fix.h: shells on a home in a scratch directory.  A HomeRun is one
** start of the shell on the home, as a host makes it, with the messages
** the shell reports collected; it shuts down and closes the home when it
** goes.  WORKPLACE_HOME names the directory, so that the registration
** functions find the same home when no shell runs.
*/
#ifndef TESTS_WPS_HOME_FIX_H
#define TESTS_WPS_HOME_FIX_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../store/test_home.h"
#include "calls.h"
#include "wps/home/shellhome.h"
#include "wps/host/shell.h"

inline std::string nameOf(SOMClass *cls) { return SOM_RESOLVE(SOMClass, somGetName, cls)(cls); }
inline std::string classNameOf(SOMObject *obj) { return nameOf(SOM_GetClass(obj)); }
inline std::string parentClassNameOf(SOMObject *obj) {
    SOMClass *cls = SOM_GetClass(obj);
    return nameOf(SOM_RESOLVE(SOMClass, somGetParent, cls)(cls));
}
inline bool isA(SOMObject *obj, SOMClass *cls) {
    return cls != nullptr && SOM_RESOLVE(SOMObject, somIsA, obj)(obj, cls);
}

/* The home in a scratch directory, named by WORKPLACE_HOME. */
class HomeDir {
public:
    HomeDir() { ::setenv("WORKPLACE_HOME", dir_.path().c_str(), 1); }
    ~HomeDir() { ::unsetenv("WORKPLACE_HOME"); }
    const std::filesystem::path &path() const { return dir_.path(); }
    std::filesystem::path objectsFile() const { return dir_.path() / "objects.db"; }

private:
    testhome::TempDir dir_;
};

class HomeRun {
public:
    /* `tweak` changes the shell's configuration before it starts. */
    explicit HomeRun(const std::filesystem::path &dir, const std::function<void(wps::ShellConfig &)> &tweak = {}) {
        auto opened = wps::ShellHome::open(dir);
        if (!opened) {
            messages_.push_back(opened.message());
            return;
        }
        home_ = std::move(*opened);
        wps::ShellConfig config;
        config.home = home_.get();
        config.report = [this](std::string_view m) {
            std::lock_guard guard(lock_);
            messages_.emplace_back(m);
        };
        if (tweak) tweak(config);
        started_ = shell.start(config);
    }
    ~HomeRun() { stop(); }

    void stop() {
        shell.shutdown();
        home_.reset();
    }

    bool started() const { return started_; }
    wps::ShellHome &home() { return *home_; }
    std::vector<std::string> messages() const {
        std::lock_guard guard(lock_);
        return messages_;
    }
    std::string allMessages() const {
        std::string all;
        for (const std::string &m : messages()) all += m + "\n";
        return all;
    }

    /* The record of the object as the home has it now. */
    std::optional<store::ObjectRecord> stored(ULONG handle) {
        auto found = home_->home().objects().loadObject(handle);
        EXPECT_TRUE(found) << found.message();
        return found ? *found : std::nullopt;
    }

    wps::Shell shell;

private:
    std::unique_ptr<wps::ShellHome> home_;
    bool started_ = false;
    mutable std::mutex lock_;
    std::vector<std::string> messages_;
};

#endif
