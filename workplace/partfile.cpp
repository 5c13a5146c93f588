/*
** partfile.cpp: a file from the browser desktop, from part file to data
** file.
*/
#include "partfile.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

#include "store/contentfiles.h"
#include "store/contentmove.h"
#include "text.h"

namespace workplace {

// Bytes go into a draft while their count and type are gathered alongside; keep gives the draft
// its lasting name, and commitInto turns the three into a data file. The name field doubles as the
// state: it is non-empty only between a successful keep and the commit or discard that ends it.
struct PartFile::State {
    store::ContentFiles files;
    store::Draft draft;
    store::TypeSniffer sniffer;
    std::uint64_t size = 0;
    std::string name;   /* the content file's, once kept */
};

PartFile::PartFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

PartFile::~PartFile() = default;

std::unique_ptr<PartFile> PartFile::make(Host &host, std::string &why) {
    std::optional<store::ContentFiles> files = host.shell().contentFiles();
    if (!files) {
        why = "this home keeps no data files";
        return nullptr;
    }
    auto draft = files->draft();
    if (!draft) {
        why = draft.message();
        return nullptr;
    }
    auto state = std::make_unique<State>(State{*files, std::move(*draft), {}, 0, {}});
    return std::unique_ptr<PartFile>(new PartFile(std::move(state)));
}

bool PartFile::write(std::string_view piece) {
    // Counted and sniffed before the write, so after a false return the size may exceed what
    // reached the draft.
    state_->sniffer.feed(piece.data(), piece.size());
    state_->size += piece.size();
    while (!piece.empty()) {
        // A short write goes round again: 4 of 10 bytes put leaves 6. Zero counts as failure, or
        // the loop could spin.
        ssize_t put = ::write(state_->draft.fd(), piece.data(), piece.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        piece.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

bool PartFile::keep(std::string &why) {
    std::string name = state_->draft.name();
    base::Status kept = state_->draft.keep();
    if (!kept) {
        why = kept.message();
        return false;
    }
    // Set only on success, so that commitInto refuses after a failed keep.
    state_->name = std::move(name);
    return true;
}

void PartFile::discard() {
    // Without a kept name this does nothing, so a repeated call is harmless.
    if (!state_->name.empty()) state_->files.remove(state_->name);
    state_->name.clear();
}

WPObject *PartFile::commitInto(Host &host, WPFolder *folder, const std::string &title, std::string &why) {
    if (state_->name.empty()) {
        why = "it was not stored";
        return nullptr;
    }
    store::Stored stored{state_->name, state_->size, state_->sniffer.type(title)};
    wps::CreateRefusal refusal = wps::CreateRefusal::None;
    WPObject *made = host.shell().createDataFile(folder, toShell(title), stored, &refusal);
    if (made == nullptr) {
        discard();
        why = refusal == wps::CreateRefusal::Folder ? nameOf(folder) + " does not take it" : "the data file was not made";
        return nullptr;
    }
    // Cleared so that a later discard cannot remove the file under the new object.
    state_->name.clear();   /* the data file's now */
    return made;
}

} // namespace workplace
