/*
** home_editor_test.cpp: a text data file's editor on a home, driven by
** the inputs a front end sends.  Save stores the edited bytes as one
** change and only when the text changed; a full disk during Save is a
** message with the old contents whole; closing with unsaved changes asks
** Save / Discard / Cancel; a close that is not the person's (the lock-up
** of an "Always locked" folder, a command) keeps the unsaved text as
** "TITLE (unsaved)" beside the original, which stays as it was; a delete
** takes it with the object.
*/
#include <unistd.h>

#include <fstream>
#include <functional>

#include "../smalldisk.h"
#include "home_fix.h"
#include "pm/front/scripted.h"
#include "pmwin.h"
#include "prf/lockup_writer.h"
#include "store/contentmove.h"

namespace {

namespace fs = std::filesystem;
using pm::Input;
using pm::Key;

std::string readAll(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        home = scratch.path() / "home";
        fs::create_directories(home);
        ::setenv("WORKPLACE_HOME", home.c_str(), 1);
        pm::setFrontEnd(script);
    }
    void TearDown() override {
        run.reset();
        pm::setFrontEnd(nullptr);
        ::unsetenv("WORKPLACE_HOME");
    }

    void start() {
        run = std::make_unique<HomeRun>(home);
        ASSERT_TRUE(run->started()) << run->allMessages();
    }
    wps::Shell &shell() { return run->shell; }

    WPObject *note(const std::string &text, WPFolder *folder = nullptr) {
        auto stored = store::storeBytes(store::ContentFiles(home), text, "Note.txt");
        EXPECT_TRUE(stored) << stored.message();
        WPObject *obj = shell().createDataFile(folder ? folder : shell().desktop(), "Note", *stored);
        EXPECT_NE(obj, nullptr) << run->allMessages();
        return obj;
    }
    std::string contents(WPObject *obj) {
        return readAll(store::ContentFiles(home).pathOf(shell().dataFile(obj)->content));
    }
    HWND open(WPObject *obj) {
        HWND frame = shell().open(obj);
        shell().endOfEvent();
        EXPECT_NE(frame, NULLHANDLE);
        return frame;
    }
    void send(HWND frame, Input in) {
        pm::deliverInput(frame, in);
        shell().endOfEvent();
    }
    void type(HWND frame, std::string_view text) {
        for (char c : text) send(frame, Input::character(std::string(1, c)));
    }
    void ctrl(HWND frame, char letter) {
        Input in = Input::character(std::string(1, letter));
        in.modifiers = pm::kCtrl;
        send(frame, in);
    }
    std::vector<WPObject *> titled(const std::string &title, WPFolder *folder = nullptr) {
        std::vector<WPObject *> found;
        for (WPObject *obj : shell().contents(folder ? folder : shell().desktop()))
            if (SOM_RESOLVE(WPObject, wpQueryTitle, obj)(obj) == title) found.push_back(obj);
        return found;
    }
    std::vector<std::string> boxTitles() {
        std::vector<std::string> out;
        for (const pm::MessageBoxView &b : script->messageBoxes()) out.push_back(b.title);
        return out;
    }

    testhome::TempDir scratch;
    fs::path home;
    std::shared_ptr<pm::ScriptedFrontEnd> script = std::make_shared<pm::ScriptedFrontEnd>();
    std::unique_ptr<HomeRun> run;
};

TEST_F(Editor, SaveStoresTheEditedTextAsOneChangeOnlyWhenItChanged) {
    start();
    WPObject *obj = note("Dear Ann,\n");
    HWND frame = open(obj);
    EXPECT_EQ(shell().viewShows(frame), "Dear Ann,\n");
    std::string before = shell().dataFile(obj)->content;
    ctrl(frame, 's');   // nothing typed: nothing written
    EXPECT_EQ(shell().dataFile(obj)->content, before);

    send(frame, Input::of(Key::End));
    type(frame, "x");
    send(frame, Input::of(Key::Backspace));
    send(frame, Input::of(Key::Enter));
    Input paste = Input::of(Key::Paste);
    paste.text = "Thank you. \xC3\xBC";
    send(frame, paste);
    ctrl(frame, 's');
    EXPECT_NE(shell().dataFile(obj)->content, before);
    EXPECT_EQ(contents(obj), "Dear Ann,\nThank you. \xC3\xBC\n");
    EXPECT_EQ(shell().dataFile(obj)->type, store::kTypeText);
    // The old contents went with the change; the home names the new ones.
    EXPECT_FALSE(fs::exists(store::ContentFiles(home).pathOf(before)));
    ULONG handle = SOM_RESOLVE(WPObject, wpQueryHandle, obj)(obj);
    EXPECT_EQ(run->stored(handle)->content, shell().dataFile(obj)->content);
    // Closed after a save, it asks nothing.
    send(frame, Input::of(Key::Close));
    EXPECT_TRUE(boxTitles().empty());
    EXPECT_TRUE(titled("Note (unsaved)").empty());
}

/* What the editor writes is a text, whatever its first bytes or the
** title say: the file opens in the editor again. */
TEST_F(Editor, ASavedTextStaysATextWhateverItBeginsWithOrIsNamed) {
    start();
    struct Case {
        const char *what, *title, *typed;
    };
    const Case cases[] = {
        {"a picture's signature typed", "Note", "GIF89a is how a picture starts"},
        {"emptied, with a title of another type", "Song.mp3", ""},
    };
    for (const Case &c : cases) {
        WPObject *obj = note("x");
        SOM_RESOLVE(WPObject, wpSetTitle, obj)(obj, c.title);
        HWND frame = open(obj);
        send(frame, Input::of(Key::Delete));
        type(frame, c.typed);
        ctrl(frame, 's');
        EXPECT_EQ(shell().dataFile(obj)->type, "text/plain") << c.what;
        shell().close(obj);
        shell().endOfEvent();
        frame = open(obj);
        type(frame, "kept ");
        shell().close(obj);   // not the person's close: the text is kept beside it
        shell().endOfEvent();
        std::vector<WPObject *> kept = titled(std::string(c.title) + " (unsaved)");
        ASSERT_EQ(kept.size(), 1u) << c.what;
        EXPECT_EQ(shell().dataFile(kept.front())->type, "text/plain") << c.what;
        shell().remove(kept.front());
        shell().remove(obj);
        shell().endOfEvent();
    }
}

TEST_F(Editor, TheFieldFollowsItsWindowsSize) {
    start();
    HWND frame = open(note("Dear Ann,\n"));
    HWND field = WinWindowFromID(frame, FID_CLIENT);
    ASSERT_NE(field, NULLHANDLE);
    for (LONG cx : {420L, 160L}) {
        // As the window system tells a frame at the end of a resize.
        ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, cx, cx / 2, SWP_SIZE));
        WinSendMsg(frame, WM_SIZE, MPVOID, MPVOID);
        shell().endOfEvent();
        SWP framePos{}, fieldPos{};
        WinQueryWindowPos(frame, &framePos);
        WinQueryWindowPos(field, &fieldPos);
        EXPECT_EQ(fieldPos.cx, framePos.cx) << cx;
        EXPECT_GT(fieldPos.cy, framePos.cy / 2) << cx;
        EXPECT_LT(fieldPos.cy, framePos.cy) << cx;
    }
}

TEST_F(Editor, AFullDiskDuringSaveKeepsTheOldContents) {
    if (!testfs::mountSmallDisk(home, 8u << 20)) GTEST_SKIP() << "no mount namespace here";
    start();
    WPObject *obj = note("the old letter\n");
    std::string before = shell().dataFile(obj)->content;
    HWND frame = open(obj);
    Input paste = Input::of(Key::Paste);
    paste.text = std::string(512 * 1024, 'x');
    send(frame, paste);
    fs::path filler = testfs::fillDisk(home);
    script->press(Key::Enter);   // the message's OK
    ctrl(frame, 's');
    EXPECT_EQ(boxTitles(), std::vector<std::string>{"Not saved"});
    EXPECT_NE(script->messageBoxes().front().text.find("the disk is full"), std::string::npos);
    EXPECT_EQ(shell().dataFile(obj)->content, before);
    EXPECT_EQ(contents(obj), "the old letter\n");
    fs::remove(filler);
    // With room again the same text saves; nothing half-written stayed.
    ctrl(frame, 's');
    EXPECT_EQ(contents(obj).size(), std::string("the old letter\n").size() + 512 * 1024);
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(home / "content")) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{shell().dataFile(obj)->content});
}

TEST_F(Editor, ClosingWithUnsavedChangesAsksSaveDiscardOrCancel) {
    start();
    struct Case {
        const char *what;
        Key answer;            // in the Yes/No/Cancel box
        bool stays;
        const char *saved;
    };
    const Case cases[] = {
        {"Cancel keeps the window and the text", Key::Escape, true, "a\n"},
        {"No discards", Key::Enter, false, "a\n"},   // after Tab: No has the focus
        {"Yes saves, then closes", Key::Enter, false, "a\nb"},
    };
    for (const Case &c : cases) {
        WPObject *obj = note("a\n");
        HWND frame = open(obj);
        send(frame, Input::of(Key::End));
        send(frame, Input::of(Key::Down));
        type(frame, "b");
        if (std::string(c.what) == "No discards") script->press(Key::Tab);
        script->press(c.answer);
        send(frame, Input::of(Key::Close));
        ASSERT_FALSE(script->messageBoxes().empty()) << c.what;
        EXPECT_EQ(script->messageBoxes().back().title, "Unsaved changes") << c.what;
        EXPECT_EQ(script->messageBoxes().back().style & 0x0Fu, MB_YESNOCANCEL) << c.what;
        EXPECT_EQ(WinIsWindow(0, frame) != FALSE, c.stays) << c.what;
        EXPECT_EQ(contents(obj), c.saved) << c.what;
        if (c.stays) {
            script->press(Key::Tab).press(Key::Enter);   // No
            send(frame, Input::of(Key::Close));
        }
        EXPECT_TRUE(titled("Note (unsaved)").empty()) << c.what;
        shell().remove(obj);
        shell().endOfEvent();
    }
}

/* The lock-up closes the views inside an "Always locked" folder, and a
** command closes a view: what was typed and not saved is kept beside the
** original, which stays as it was, and its window is gone. */
TEST_F(Editor, ACloseThatIsNotThePersonsKeepsTheUnsavedText) {
    WPObject *alwaysLocked = nullptr;
    run = std::make_unique<HomeRun>(home, [&](wps::ShellConfig &config) {
        config.alwaysLocked = [&](WPObject *obj) { return obj == alwaysLocked; };
    });
    ASSERT_TRUE(run->started()) << run->allMessages();
    ASSERT_EQ(prf::writeLockupPassword("moonlit"), prf::LockupResult::Written);
    auto *folder = static_cast<WPFolder *>(shell().create("WPFolder", "", shell().desktop()));
    ASSERT_NE(folder, nullptr);
    alwaysLocked = folder;
    struct Case {
        const char *what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"a command closes it", [&] { shell().close(titled("Note", folder).front()); }},
        {"the lock-up closes it", [&] {
             script->type("moonlit").press(Key::Enter);   // the lock-up's password
             shell().lockUp();
         }},
    };
    for (const Case &c : cases) {
        WPObject *obj = note("kept as it was\n", folder);
        HWND frame = open(obj);
        type(frame, "typed ");
        c.close();
        shell().endOfEvent();
        EXPECT_FALSE(WinIsWindow(0, frame)) << c.what;
        EXPECT_TRUE(script->messageBoxes().empty()) << c.what;
        std::vector<WPObject *> kept = titled("Note (unsaved)", folder);
        ASSERT_EQ(kept.size(), 1u) << c.what << run->allMessages();
        EXPECT_EQ(contents(kept.front()), "typed kept as it was\n") << c.what;
        EXPECT_EQ(contents(obj), "kept as it was\n") << c.what;
        shell().remove(kept.front());
        shell().remove(obj);
        shell().endOfEvent();
    }
    EXPECT_FALSE(shell().lockedUp());
    // A delete takes the unsaved text with the object: nothing is kept.
    WPObject *obj = note("goes\n", folder);
    type(open(obj), "typed ");
    EXPECT_TRUE(shell().remove(obj));
    shell().endOfEvent();
    EXPECT_TRUE(shell().contents(folder).empty());
}

/* The person's own lock of the folder asks first, the text hidden: Yes
** (the default) saves, No discards; Cancel, or a question that no answer
** ends (the end of input as the shell is ended), loses nothing: the text
** is kept beside the original as the window closes. */
TEST_F(Editor, TheQuestionOnTheLockKeepsTheTextUnlessNoIsChosen) {
    start();
    auto *folder = static_cast<WPFolder *>(shell().create("WPFolder", "", shell().desktop()));
    ASSERT_NE(folder, nullptr);
    struct Case {
        const char *what;
        std::vector<Key> keys;   // in the box, from Yes
        const char *saved;
        const char *kept;        // "": no "Note (unsaved)"
    };
    const Case cases[] = {
        {"Yes saves", {Key::Enter}, "typed a\n", ""},
        {"No discards", {Key::Tab, Key::Enter}, "a\n", ""},
        {"Escape keeps it", {Key::Escape}, "a\n", "typed a\n"},
        {"the end of input keeps it", {}, "a\n", "typed a\n"},
    };
    for (const Case &c : cases) {
        WPObject *obj = note("a\n", folder);
        HWND frame = open(obj);
        type(frame, "typed ");
        bool shown = true;
        script->then([&](HWND) { shown = WinIsWindowVisible(frame) != FALSE; });
        for (Key k : c.keys) script->press(k);
        shell().closeViewAskingFirst(obj, frame, folder);
        shell().endOfEvent();
        EXPECT_FALSE(shown) << c.what;
        ASSERT_FALSE(script->messageBoxes().empty()) << c.what;
        EXPECT_EQ(script->messageBoxes().back().title, "Unsaved changes") << c.what;
        EXPECT_FALSE(WinIsWindow(0, frame)) << c.what;
        EXPECT_EQ(contents(obj), c.saved) << c.what;
        std::vector<WPObject *> kept = titled("Note (unsaved)", folder);
        ASSERT_EQ(kept.size(), *c.kept ? 1u : 0u) << c.what;
        if (!kept.empty()) {
            EXPECT_EQ(contents(kept.front()), c.kept) << c.what;
            shell().remove(kept.front());
        }
        shell().remove(obj);
        shell().endOfEvent();
    }
}

} // namespace
