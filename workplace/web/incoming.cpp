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
#include "../settings.h"
#include "../text.h"
#include "store/contentfiles.h"
#include "store/contentmove.h"

namespace workplace::web {

using json = nlohmann::json;

/* What the server's thread leaves for the shell's: the stored file once
** it is whole. */
struct Incoming::Finished {
    std::mutex mutex;
    std::optional<store::Stored> stored;
    std::string failure;
};

namespace {

/* Writes all of it, through EINTR and short writes. */
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

/* A file's name as a title: no way out of its folder, not too long. */
std::string titleOfName(std::string name) {
    if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) name = "Data file";
    return name;
}

} // namespace

bool Incoming::handle(Host &host, const json &message, const ShownIcon &shown) {
    /* A finish told while a dialog ran was not heard: found here. */
    std::vector<std::string> whole;
    for (const auto &[id, pending] : pending_) {
        std::lock_guard guard(pending.finished->mutex);
        if (pending.finished->stored || !pending.finished->failure.empty()) whole.push_back(id);
    }
    for (const std::string &id : whole) commit(host, id);
    std::string type = message.value("t", std::string());
    if (type == "upload") {
        ask(host, message, shown);
    } else if (type == "upload-cancel") {
        std::string id = message.value("id", std::string());
        if (pending_.erase(id) > 0 && cancel_) cancel_(id);
    } else if (type == "uploaded") {
        commit(host, message.value("id", std::string()));
    } else {
        return false;
    }
    return true;
}

WPFolder *Incoming::folderOfWindow(Host &host, HWND frame) const {
    if (frame == 0) return host.shell().desktop();
    for (const OpenedViews::View &v : host.openViews())
        if (v.hwnd == frame && isFolder(v.obj)) return v.obj;
    return nullptr;
}

void Incoming::ask(Host &host, const json &message, const ShownIcon &shown) {
    json answer = {{"t", "upload"}, {"ask", message.value("ask", 0)}};
    auto refuse = [&](const std::string &why) {
        answer["refused"] = why;
        send_(answer.dump());
    };
    WPFolder *folder = folderOfWindow(host, message.value("view", HWND{0}));
    if (message.contains("onto")) {
        ULONG onto = message.value("onto", ULONG{0});
        WPObject *obj = shown(message.value("target", HWND{0}), onto) ? host.shell().byHandle(onto) : nullptr;
        folder = obj != nullptr && isFolder(obj) ? obj : nullptr;
    }
    std::uint64_t size = message.value("size", std::uint64_t{0});
    std::string title = titleOfName(message.value("name", std::string()));
    if (folder == nullptr || !grant_) return refuse("That window takes no files.");
    if (WPFolder *locked = lockedAround(folder); locked != nullptr)
        return refuse(nameOf(locked) + " is locked: nothing is brought into it.");
    if (size > maxFileBytes())
        return refuse(shownUtf8(title) + " is larger than the limit of " + store::limitText(maxFileBytes()) + ".");
    std::optional<store::ContentFiles> files = host.shell().contentFiles();
    if (!files) return refuse("This home keeps no data files.");
    auto draft = files->draft();
    if (!draft) return refuse(draft.message());

    /* The draft and the type's sniffer live with the server's sink: when
    ** the sink goes unfinished, the draft goes and removes its file. */
    struct Part {
        store::Draft draft;
        store::TypeSniffer sniffer;
        std::uint64_t size = 0;
    };
    auto part = std::make_shared<Part>(Part{std::move(*draft), {}, 0});
    auto finished = std::make_shared<Finished>();
    UploadSink sink;
    sink.size = size;
    sink.write = [part](std::string_view piece) {
        part->sniffer.feed(piece.data(), piece.size());
        part->size += piece.size();
        return writeAll(part->draft.fd(), piece);
    };
    std::string fileName = title;
    EventLoop &loop = loop_;
    std::shared_ptr<std::string> idHolder = std::make_shared<std::string>();
    sink.finish = [part, finished, fileName, &loop, idHolder] {
        store::Stored stored{part->draft.name(), part->size, part->sniffer.type(fileName)};
        base::Status kept = part->draft.keep();
        {
            std::lock_guard guard(finished->mutex);
            if (kept) finished->stored = std::move(stored);
            else finished->failure = kept.message();
        }
        loop.post(json{{"t", "uploaded"}, {"id", *idHolder}}.dump());
    };
    std::optional<std::string> id = grant_(std::move(sink));
    if (!id) return refuse("The system's random source cannot be read.");
    *idHolder = *id;
    pending_[*id] = Pending{handleOf(folder), title, finished};
    answer["id"] = *id;
    send_(answer.dump());
}

void Incoming::commit(Host &host, const std::string &id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    std::optional<store::Stored> stored;
    std::string failure;
    {
        std::lock_guard guard(it->second.finished->mutex);
        if (!it->second.finished->stored && it->second.finished->failure.empty()) return;   /* not yet whole */
        stored = it->second.finished->stored;
        failure = it->second.finished->failure;
    }
    Pending pending = std::move(it->second);
    pending_.erase(it);
    json answer = {{"t", "uploaded"}, {"id", id}};
    std::optional<store::ContentFiles> files = host.shell().contentFiles();
    WPObject *obj = host.shell().byHandle(pending.folder);
    WPFolder *folder = obj != nullptr && isFolder(obj) ? obj : nullptr;
    auto refuse = [&](const std::string &why) {
        if (stored && files) files->remove(stored->name);
        answer["refused"] = why;
        send_(answer.dump());
    };
    if (!stored) return refuse(shownUtf8(pending.title) + " was not brought in: " + failure);
    if (folder == nullptr || !files) return refuse(shownUtf8(pending.title) + " was not brought in: its folder has gone.");
    if (WPFolder *locked = lockedAround(folder); locked != nullptr)
        return refuse(shownUtf8(pending.title) + " was not brought in: " + nameOf(locked) + " is locked.");
    wps::CreateRefusal why = wps::CreateRefusal::None;
    WPObject *made = host.shell().createDataFile(folder, toShell(pending.title), *stored, &why);
    if (made == nullptr)
        return refuse(shownUtf8(pending.title) + " was not brought in: " +
                      (why == wps::CreateRefusal::Folder ? nameOf(folder) + " does not take it"
                                                         : std::string("the data file was not made")));
    answer["handle"] = handleOf(made);
    send_(answer.dump());
}

} // namespace workplace::web
