/*
** uploads.cpp: the granted uploads and their pieces, in order.
*/
#include "uploads.h"

#include <cassert>

namespace workplace::web {

// The map is sorted by id, so age is read from `order`, which grows with each grant. With 256
// open, the entry with the lowest order is erased before the new one goes in.
void Uploads::grant(const std::string &id, UploadSink sink) {
    assert(sink.write && sink.finish);
    if (open_.size() >= kMostAtOnce) {
        auto oldest = open_.begin();
        for (auto it = open_.begin(); it != open_.end(); ++it)
            if (it->second.order < oldest->second.order) oldest = it;
        open_.erase(oldest);
    }
    open_[id] = Open{std::move(sink), 0, granted_++};
}

Uploads::Taken Uploads::piece(std::string_view id, std::uint64_t offset, std::string_view bytes) {
    auto it = open_.find(std::string(id));
    if (it == open_.end()) return Taken::Unknown;
    Open &open = it->second;
    Taken taken = Taken::Written;
    // The subtraction cannot wrap, since only a piece that passes here adds to `written`: of 10
    // bytes with 8 written, a piece of 3 is TooLong.
    if (bytes.size() > kPieceBytes || bytes.size() > open.sink.size - open.written) taken = Taken::TooLong;
    else if (offset != open.written || (bytes.empty() && open.written < open.sink.size)) taken = Taken::OutOfOrder;
    else if (!bytes.empty() && !open.sink.write(bytes)) taken = Taken::Failed;
    if (taken != Taken::Written) {
        open_.erase(it);
        return taken;
    }
    open.written += bytes.size();
    if (open.written < open.sink.size) return Taken::Written;
    // The sink is moved out first, so the entry is already gone when finish() runs.
    UploadSink done = std::move(open.sink);
    open_.erase(it);
    done.finish();
    return Taken::Finished;
}

void Uploads::drop(std::string_view id) { open_.erase(std::string(id)); }

} // namespace workplace::web
