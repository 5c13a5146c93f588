/*
** incoming.cpp: the shell's side of an upload: asked for, granted,
** committed.
*/
#include "incoming.h"

#include <cerrno>
#include <mutex>
#include <vector>
#include <unistd.h>

#include "../lockstate.h"
#include "../partfile.h"
#include "../settings.h"
#include "../text.h"
#include "secret.h"

namespace workplace::web {

using json = nlohmann::json;

/* What the server's thread leaves for the shell's: the stored file once
** it is whole. */
struct Incoming::Finished {
    // Guards the two fields below. Both empty means the upload is still under way; one of them set
    // means it is over. A failure therefore needs a text, or it would read as unfinished.
    std::mutex mutex;
    std::shared_ptr<PartFile> part;   /* once whole */
    std::string failure;
};

namespace {

/* A file's name as a title: no way out of its folder, not too long. */
std::string titleOfName(std::string name) {
    // Cuts at either kind of slash, since the name comes from the person's system: "docs\a.txt"
    // gives "a.txt". A name ending in a slash leaves nothing and becomes "Data file".
    if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) name = "Data file";
    return name;
}

} // namespace

// Every message settles finished uploads first when no dialog is open, whether or not the message
// is about uploads; that is how those held back by a dialog get their turn.
bool Incoming::handle(Host &host, const json &message, const ShownIcon &shown, bool dialogOpen) {
    if (!dialogOpen) settle(host);
    std::string type = message.value("t", std::string());
    if (type == "upload") {
        ask(host, message, shown, dialogOpen);
    } else if (type == "upload-cancel") {
        std::string id = message.value("id", std::string());
        // The server is told only when the id was still pending; an upload already committed is no
        // longer cancelled.
        if (pending_.erase(id) > 0 && cancel_) cancel_(id);
    } else if (type == "uploaded") {
        /* Whole while a dialog runs: committed once it has ended. */
        if (!dialogOpen) commit(host, message.value("id", std::string()));
    } else {
        return false;
    }
    return true;
}

void Incoming::settle(Host &host) {
    // Ids are gathered first and committed after the loop: commit() erases from pending_, which
    // would break the iteration, and locks the same mutex, which is held here.
    std::vector<std::string> whole;
    for (const auto &[id, pending] : pending_) {
        std::lock_guard guard(pending.finished->mutex);
        if (pending.finished->part || !pending.finished->failure.empty()) whole.push_back(id);
    }
    for (const std::string &id : whole) commit(host, id);
}

void Incoming::pick(WPFolder *folder) {
    json answer = {{"t", "pick"}};
    // A null folder is refused like a locked one, under the name "That folder".
    if (WPFolder *locked = folder != nullptr ? lockedAround(folder) : nullptr; locked != nullptr || folder == nullptr) {
        answer["refused"] = (locked != nullptr ? nameOf(locked) : std::string("That folder")) +
                            " is locked: nothing is brought into it.";
        send_(answer.dump());
        return;
    }
    std::optional<std::string> id = makeToken();
    if (!id) {
        answer["refused"] = "The system's random source cannot be read.";
        send_(answer.dump());
        return;
    }
    // Keeps the handle, not the pointer, as the folder may be gone before files are chosen. A
    // fifth pick pushes out the oldest. An id is not used up by an ask, so several files picked
    // together can all name it.
    picks_.emplace_back(*id, handleOf(folder));
    if (picks_.size() > kPicks) picks_.erase(picks_.begin());
    answer["id"] = *id;
    answer["folder"] = nameOf(folder);
    send_(answer.dump());
}

WPFolder *Incoming::pickedFolder(Host &host, const std::string &id) const {
    ULONG handle = 0;
    for (const auto &[pickId, folder] : picks_)
        if (sameToken(id, pickId)) handle = folder;
    // Looked up afresh: a handle that no longer leads to a folder gives null, and ask() refuses.
    WPObject *obj = handle != 0 ? host.shell().byHandle(handle) : nullptr;
    return obj != nullptr && isFolder(obj) ? obj : nullptr;
}

WPFolder *Incoming::folderOfWindow(Host &host, HWND frame) const {
    // Zero is the desktop; any other frame must be a view open at this moment and show a folder.
    if (frame == 0) return host.shell().desktop();
    for (const OpenedViews::View &v : host.openViews())
        if (v.hwnd == frame && isFolder(v.obj)) return v.obj;
    return nullptr;
}

void Incoming::ask(Host &host, const json &message, const ShownIcon &shown, bool dialogOpen) {
    // Sends the page's own number back, so that it can tell which of its asks is answered.
    json answer = {{"t", "upload"}, {"ask", message.value("ask", 0)}};
    auto refuse = [&](const std::string &why) {
        answer["refused"] = why;
        send_(answer.dump());
    };
    std::string title = titleOfName(message.value("name", std::string()));
    if (dialogOpen)
        return refuse(shownUtf8(title) + " was not brought in: a dialog is open on the desktop. Close it, then try again.");
    WPFolder *folder = folderOfWindow(host, message.value("view", HWND{0}));
    // A pick id goes before an icon, and an icon before the window. A named pick or icon that
    // fails gives null and does not fall back to the window, so a file does not land in a place
    // that was not meant.
    if (message.contains("pick")) {
        folder = pickedFolder(host, message.value("pick", std::string()));
    } else if (message.contains("onto")) {
        ULONG onto = message.value("onto", ULONG{0});
        WPObject *obj = shown(message.value("target", HWND{0}), onto) ? host.shell().byHandle(onto) : nullptr;
        folder = obj != nullptr && isFolder(obj) ? obj : nullptr;
    }
    std::uint64_t size = message.value("size", std::uint64_t{0});
    if (folder == nullptr || !grant_) return refuse("That window takes no files.");
    if (WPFolder *locked = lockedAround(folder); locked != nullptr)
        return refuse(nameOf(locked) + " is locked: nothing is brought into it.");
    // Goes by the size the page states, which is also given to the sink. A limit of 52428800 bytes
    // is shown as 50 MB.
    if (size > maxFileBytes())
        return refuse(shownUtf8(title) + " is larger than the limit of " +
                      std::to_string(maxFileBytes() / (1024 * 1024)) + " MB.");
    std::string why;
    /* The part file lives with the server's sink: when the sink goes
    ** unfinished, the part file goes and is removed. */
    std::shared_ptr<PartFile> part = PartFile::make(host, why);
    if (!part) return refuse(shownUtf8(title) + " was not brought in: " + why);
    auto finished = std::make_shared<Finished>();
    UploadSink sink;
    sink.size = size;
    sink.write = [part](std::string_view piece) { return part->write(piece); };
    EventLoop &loop = loop_;
    // The id exists only once grant_ has taken the sink, yet finish has to name it, so finish
    // shares this string and it is filled in afterwards.
    std::shared_ptr<std::string> idHolder = std::make_shared<std::string>();
    // Touches no shell object: it records the outcome and posts a message, and commit() does the
    // rest on the shell's thread. The outcome is stored before the post, so it is there when the
    // message is taken.
    sink.finish = [part, finished, &loop, idHolder] {
        std::string failure;
        bool kept = part->keep(failure);
        {
            std::lock_guard guard(finished->mutex);
            if (kept) finished->part = part;
            else finished->failure = failure;
        }
        loop.post(json{{"t", "uploaded"}, {"id", *idHolder}}.dump());
    };
    std::optional<std::string> id = grant_(std::move(sink));
    if (!id) return refuse("The system's random source cannot be read.");
    *idHolder = *id;
    // Entered before the answer goes out: the page learns the id from that answer, so the entry is
    // there before it can send or cancel anything under it.
    pending_[*id] = Pending{handleOf(folder), title, finished};
    answer["id"] = *id;
    send_(answer.dump());
}

// Makes the object in the folder and answers the page. An unknown id, whether cancelled or already
// committed, is passed over in silence.
void Incoming::commit(Host &host, const std::string &id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    std::shared_ptr<PartFile> part;
    std::string failure;
    {
        std::lock_guard guard(it->second.finished->mutex);
        if (!it->second.finished->part && it->second.finished->failure.empty()) return;   /* not yet whole */
        part = it->second.finished->part;
        failure = it->second.finished->failure;
    }
    Pending pending = std::move(it->second);
    // Taken out before the checks, so an upload is answered once, whether it succeeds or is
    // refused.
    pending_.erase(it);
    json answer = {{"t", "uploaded"}, {"id", id}};
    // The folder is found and its lock checked again, since both may have changed while the bytes
    // were coming.
    WPObject *obj = host.shell().byHandle(pending.folder);
    WPFolder *folder = obj != nullptr && isFolder(obj) ? obj : nullptr;
    auto refuse = [&](const std::string &why) {
        // There is no part when storing it failed; otherwise the stored file is given up with the
        // refusal.
        if (part) part->discard();
        answer["refused"] = why;
        send_(answer.dump());
    };
    if (!part) return refuse(shownUtf8(pending.title) + " was not brought in: " + failure);
    if (folder == nullptr) return refuse(shownUtf8(pending.title) + " was not brought in: its folder has gone.");
    if (WPFolder *locked = lockedAround(folder); locked != nullptr)
        return refuse(shownUtf8(pending.title) + " was not brought in: " + nameOf(locked) + " is locked.");
    std::string why;
    WPObject *made = part->commitInto(host, folder, pending.title, why);
    if (made == nullptr) {
        answer["refused"] = shownUtf8(pending.title) + " was not brought in: " + why;
        send_(answer.dump());
        return;
    }
    answer["handle"] = handleOf(made);
    send_(answer.dump());
}

} // namespace workplace::web
