/*
** content.cpp: a data file's bytes to the live page, on the server's
** thread: GET /picture/TOKEN draws the picture of a view the page is
** shown, GET /download/TOKEN saves a file to the person's computer.  The
** token is the shell's offer (offers.h); the bytes are read from the
** content file as they are written, never held whole.  Host is checked as
** for every request, and an Origin, where the browser sends one, must be
** the page's own.  A picture goes as its own type, a download as bytes to
** save under the data file's title (Content-Disposition, its name also
** percent-encoded in UTF-8); neither is cached or sniffed.
*/
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "guard.h"
#include "serverparts.h"

namespace workplace::web {
namespace {

constexpr std::string_view kPicturePath = "/picture/", kDownloadPath = "/download/";

/* RFC 8187's attr-char, the rest percent-encoded. */
bool plainInName(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string contentDisposition(std::string_view utf8Name) {
    std::string fallback, encoded;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : utf8Name) {
        /* The plain name keeps printable ASCII that needs no escape in a
        ** quoted string and no way out of a directory. */
        bool printable = c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '/';
        fallback.push_back(printable ? static_cast<char>(c) : '_');
        if (plainInName(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0xF]);
        }
    }
    if (fallback.empty() || fallback.front() == '.') fallback.insert(fallback.begin(), '_');
    if (encoded.empty()) encoded = "_";
    return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

bool Server::Impl::serveContent(const Request &req, std::optional<FileResponse> &file, std::optional<Response> &refusalOut) {
    std::string_view target(req.target().data(), req.target().size());
    std::string_view path = pathOf(target);
    Offer::Kind kind;
    if (path.starts_with(kPicturePath)) kind = Offer::Kind::Picture;
    else if (path.starts_with(kDownloadPath)) kind = Offer::Kind::Download;
    else return false;
    std::string_view token = path.substr(kind == Offer::Kind::Picture ? kPicturePath.size() : kDownloadPath.size());
    auto refuse = [&](http::status status, std::string_view text) {
        refusalOut = refusal(status, text, req.version());
        return true;
    };
    std::string_view host(req[http::field::host].data(), req[http::field::host].size());
    if (!hostAllowed(host, port)) return refuse(http::status::forbidden, "Forbidden: this server answers for its loopback address only.");
    std::string_view origin(req[http::field::origin].data(), req[http::field::origin].size());
    if (!origin.empty() && !originAllowed(origin, host)) return refuse(http::status::forbidden, "Forbidden: only the desktop's own page reads files.");
    if (req.method() != http::verb::get) return refuse(http::status::method_not_allowed, "Only GET is served.");
    std::optional<Offer> offer = offers.take(kind, token);
    if (!offer)
        return refuse(http::status::not_found, kind == Offer::Kind::Picture
                                                   ? "Not found: that picture is not shown now."
                                                   : "Not found: that download was used, has expired, or is locked away.");
    int fd = ::open(offer->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st{};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) return refuse(http::status::not_found, "Not found: the file's contents cannot be read.");
    beast::file_posix opened;
    opened.native_handle(fd);   /* closed with the body */
    FileResponse res;
    beast::error_code ec;
    res.body().reset(std::move(opened), ec);
    if (ec) return refuse(http::status::not_found, "Not found: the file's contents cannot be read.");
    res.version(req.version());
    res.result(http::status::ok);
    /* The headers every answer carries. */
    Response base = baseResponse(req.version());
    for (const auto &field : base) res.set(field.name_string(), field.value());
    if (kind == Offer::Kind::Picture) {
        res.set(http::field::content_type, offer->type);
    } else {
        res.set(http::field::content_type, "application/octet-stream");
        res.set(http::field::content_disposition, contentDisposition(offer->fileName));
    }
    file = std::move(res);
    return true;
}

} // namespace workplace::web
