/*
** offers.h: the data files' bytes the shell offers the live page, each
** under a token of its own (128 random bits, never the page secret): the
** picture of a view the page is shown, and a one-time download the person
** asked for ("Save to computer").  The shell's thread offers and
** withdraws them; the server's thread takes them as a request comes
** (GET /picture/TOKEN, GET /download/TOKEN) and reads the content file
** itself: the bytes never pass through the shell.  A picture's token holds
** while its view is shown; a download's is good once, for at most
** kDownloadLife, and both go when another page becomes the live one.  A
** token of one kind never serves the other.  Lookups compare every entry
** in constant time.
*/
#ifndef WORKPLACE_WEB_OFFERS_H
#define WORKPLACE_WEB_OFFERS_H

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workplace::web {

struct Offer {
    enum class Kind { Picture, Download };
    Kind kind = Kind::Picture;
    std::filesystem::path path;   /* the content file */
    std::string type;             /* what it is served as: its own type, a picture's */
    std::string fileName;         /* a download's name (UTF-8) */
    std::chrono::steady_clock::time_point expires = std::chrono::steady_clock::time_point::max();
};

class Offers {
public:
    static constexpr std::chrono::seconds kDownloadLife{60};
    /* Far more than a desktop shows or a person asks for at once; past
    ** it the oldest goes. */
    static constexpr std::size_t kMost = 256;

    ~Offers();

    /* The token it is offered under; nullopt when the random source
    ** fails.  A download expires kDownloadLife from `now`. */
    std::optional<std::string> offer(Offer offer,
                                     std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    void withdraw(std::string_view token);
    void withdrawAll();
    /* The offer of that kind under the token, when it holds at `now`; a
    ** download is taken (never served again). */
    std::optional<Offer> take(Offer::Kind kind, std::string_view token,
                              std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    std::size_t count() const;

private:
    struct Entry {
        std::string token;
        Offer offer;
    };
    void forget(Entry &entry);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;   /* oldest first */
};

/* The Content-Disposition of a download saved as `utf8Name`: a plain
** name of printable ASCII for older readers, and the whole name
** percent-encoded in UTF-8 (RFC 8187); nothing of it can end the header
** or lead out of a directory (content.cpp). */
std::string contentDisposition(std::string_view utf8Name);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_OFFERS_H */
