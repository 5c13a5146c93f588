/*
** uploads.h: the uploads the shell granted, on the server's side.  The
** shell gives, for one file, its size and where its bytes go (a sink that
** writes a part file of the home); the server names it by a fresh random
** id, which the live page then presents with every piece it sends.  The
** pieces come in order, each at most kPieceBytes, and are written as they
** come: nothing of them is kept.  The last byte written finishes the
** upload; an upload dropped before (a cancel, a broken piece, the page
** gone) takes its sink with it, and the sink's owner removes what it wrote.
** All of it runs on the server's thread, never the shell's.
*/
#ifndef WORKPLACE_WEB_UPLOADS_H
#define WORKPLACE_WEB_UPLOADS_H

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace workplace::web {

struct UploadSink {
    std::uint64_t size = 0;
    /* Writes the next piece; false when it could not be written. */
    std::function<bool(std::string_view piece)> write;
    /* Every byte was written: the shell may make the data file. */
    std::function<void()> finish;
};

class Uploads {
public:
    static constexpr std::size_t kPieceBytes = 1024 * 1024;
    /* More at once than a person drops in one go; past it the oldest goes. */
    static constexpr std::size_t kMostAtOnce = 256;

    enum class Taken { Written, Finished, Unknown, OutOfOrder, TooLong, Failed };

    /* A new upload, named by `id`. */
    void grant(const std::string &id, UploadSink sink);
    /* A piece at `offset`; anything but Written or Finished drops it. */
    Taken piece(std::string_view id, std::uint64_t offset, std::string_view bytes);
    void drop(std::string_view id);
    void dropAll() { open_.clear(); }
    bool holds(std::string_view id) const { return open_.find(std::string(id)) != open_.end(); }

private:
    struct Open {
        UploadSink sink;
        std::uint64_t written = 0;
        std::uint64_t order = 0;
    };
    std::map<std::string, Open> open_;
    std::uint64_t granted_ = 0;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_UPLOADS_H */
