// scripted.cpp: the scripted front end.
#include "pm/front/scripted.h"
#include "pm/cptext.h"

namespace pm {

// The lock is held for the whole text, so its keys stay together in the script even if another
// thread adds steps.
ScriptedFrontEnd &ScriptedFrontEnd::type(std::string_view utf8) {
    std::lock_guard<std::mutex> g(mutex_);
    for (size_t i = 0; i < utf8.size();) {
        // A character cut off at the end of the text takes only the bytes left: with one byte
        // remaining of a three-byte character, n is 1 and i stops exactly at the end.
        size_t n = std::min(detail::utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::string_view ch = utf8.substr(i, n);
        i += n;
        Step s;
        // Each of '\r' and '\n' is a key of its own, so "\r\n" gives two Enters.
        if (ch == " ") s.input = Input::of(Key::Space);
        else if (ch == "\n" || ch == "\r") s.input = Input::of(Key::Enter);
        else if (ch == "\t") s.input = Input::of(Key::Tab);
        else s.input = Input::character(std::string(ch));
        script_.push_back(std::move(s));
    }
    return *this;
}

ScriptedFrontEnd &ScriptedFrontEnd::press(Key key) {
    std::lock_guard<std::mutex> g(mutex_);
    script_.push_back(Step{Input::of(key), 0, {}});
    return *this;
}

// Takes no lock here: press() does, and the mutex is not recursive.
ScriptedFrontEnd &ScriptedFrontEnd::close() { return press(Key::Close); }

// Only the id is stored; take() looks the control up in the window then waiting, so the step can
// be scripted before that window exists.
ScriptedFrontEnd &ScriptedFrontEnd::activate(ULONG id) {
    std::lock_guard<std::mutex> g(mutex_);
    script_.push_back(Step{Input::of(Key::Activate), id, {}});
    return *this;
}

ScriptedFrontEnd &ScriptedFrontEnd::input(Input in) {
    std::lock_guard<std::mutex> g(mutex_);
    script_.push_back(Step{std::move(in), 0, {}});
    return *this;
}

// The EndOfInput here is a filler: take() tests the call first and never returns this input,
// unless `step` is an empty function.
ScriptedFrontEnd &ScriptedFrontEnd::then(std::function<void(HWND)> step) {
    std::lock_guard<std::mutex> g(mutex_);
    script_.push_back(Step{Input::of(Key::EndOfInput), 0, std::move(step)});
    return *this;
}

// Returns a copy made under the lock, which later recording does not change.
std::vector<WindowView> ScriptedFrontEnd::dialogs() const {
    std::lock_guard<std::mutex> g(mutex_);
    return dialogs_;
}

std::vector<MessageBoxView> ScriptedFrontEnd::messageBoxes() const {
    std::lock_guard<std::mutex> g(mutex_);
    return boxes_;
}

std::vector<ULONG> ScriptedFrontEnd::alarms() const {
    std::lock_guard<std::mutex> g(mutex_);
    return alarms_;
}

std::vector<std::string> ScriptedFrontEnd::copied() const {
    std::lock_guard<std::mutex> g(mutex_);
    return copied_;
}

void ScriptedFrontEnd::alarm(ULONG type) {
    std::lock_guard<std::mutex> g(mutex_);
    alarms_.push_back(type);
}

void ScriptedFrontEnd::copyText(const std::string &utf8) {
    std::lock_guard<std::mutex> g(mutex_);
    copied_.push_back(utf8);
}

// Counts `then` steps as well as keys; a step that is running has already been removed.
size_t ScriptedFrontEnd::pending() const {
    std::lock_guard<std::mutex> g(mutex_);
    return script_.size();
}

void ScriptedFrontEnd::opened(const WindowView &view) {
    std::lock_guard<std::mutex> g(mutex_);
    dialogs_.push_back(view);
}

void ScriptedFrontEnd::messageBoxOpened(const MessageBoxView &box) {
    std::lock_guard<std::mutex> g(mutex_);
    boxes_.push_back(box);
}

// Runs `then` steps on the way to the next input, so one call may use up several steps but returns
// a single input.
Input ScriptedFrontEnd::take(const WindowView *view) {
    for (;;) {
        Step s;
        {
            // The lock ends with this block, before the step is called, so that the step may
            // itself use press() or pending() without deadlock.
            std::lock_guard<std::mutex> g(mutex_);
            if (script_.empty()) return Input::of(Key::EndOfInput);
            s = std::move(script_.front());
            script_.pop_front();
        }
        if (s.call) {
            s.call(view ? view->hwnd : NULLHANDLE);
            continue;
        }
        // An id that the window lacks still gives an Activate input, with a null target.
        if (s.input.key == Key::Activate && view) {
            const WindowView *c = findById(*view, s.activateId);
            s.input.target = c ? c->hwnd : NULLHANDLE;
        }
        return s.input;
    }
}

Input ScriptedFrontEnd::next(const WindowView &view) { return take(&view); }

// Passing the box's own window lets activate() find its buttons by id.
Input ScriptedFrontEnd::nextForMessageBox(const MessageBoxView &box) { return take(&box.window); }

}  // namespace pm
