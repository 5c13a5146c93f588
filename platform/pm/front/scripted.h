// scripted.h: a front end driven by a script of inputs, for tests.  It
// records every dialog it is shown (as it looked when it opened), every
// message box, every alarm and every text copied out.  When the script
// runs out, every window is closed.
#pragma once

#include "pm/frontend.h"

#include <deque>
#include <functional>
#include <mutex>

namespace pm {

class PLATFORM_API ScriptedFrontEnd : public FrontEnd {
public:
    // Each UTF-8 character is one key; ' ' is Space, '\n' Enter, '\t' Tab.
    ScriptedFrontEnd &type(std::string_view utf8);
    ScriptedFrontEnd &press(Key key);
    ScriptedFrontEnd &close();
    // A pointer chooses the control `id` of the running window.
    ScriptedFrontEnd &activate(ULONG id);
    // Runs `step` with the running window (0 inside a message box) when the
    // script reaches it, to look at the state between keys.
    ScriptedFrontEnd &then(std::function<void(HWND)> step);

    // A pointer on a frame's part, a list box's or container's item.
    ScriptedFrontEnd &input(Input in);

    std::vector<WindowView> dialogs() const;
    std::vector<MessageBoxView> messageBoxes() const;
    size_t pending() const;
    // Every WinAlarm heard, and every text copied out, in order.
    std::vector<ULONG> alarms() const;
    std::vector<std::string> copied() const;

    void opened(const WindowView &view) override;
    Input next(const WindowView &view) override;
    void messageBoxOpened(const MessageBoxView &box) override;
    Input nextForMessageBox(const MessageBoxView &box) override;
    void alarm(ULONG type) override;
    void copyText(const std::string &utf8) override;

private:
    struct Step {
        Input input;
        ULONG activateId = 0;
        std::function<void(HWND)> call;
    };
    Input take(const WindowView *view);

    mutable std::mutex mutex_;
    std::deque<Step> script_;
    std::vector<WindowView> dialogs_;
    std::vector<MessageBoxView> boxes_;
    std::vector<ULONG> alarms_;
    std::vector<std::string> copied_;
};

}  // namespace pm
