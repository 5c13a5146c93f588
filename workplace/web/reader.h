/*
** reader.h: reads one request as the server needs it and no more: the
** request line, the fields that the server or the WebSocket handshake
** look at (Host, Origin, Connection, Upgrade, Sec-WebSocket-Key and
** -Version, and the page's own: its secret, an upload's id and offset)
** and a small body (a piece of an upload for POST /upload).  Every other field (cookies that other
** local servers planted, the browser's own, any a page adds) is skipped
** as it is parsed, whatever its size or its name's: only the header's
** bound in all holds them (http::error::header_limit, a 431).  A kept
** field longer than any the server accepts makes the request bad
** (http::error::bad_value, a 400); nothing here throws for a long field.
*/
#ifndef WORKPLACE_WEB_READER_H
#define WORKPLACE_WEB_READER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <boost/beast/http.hpp>

namespace workplace::web {

using Request = boost::beast::http::request<boost::beast::http::string_body>;

class RequestReader : public boost::beast::http::basic_parser<true> {
public:
    /* The longest value of a kept field: far above any Host, Origin or
    ** handshake field a browser sends, far below what the fields' store
    ** holds (64 KiB). */
    static constexpr std::size_t kKeptFieldBytes = 8 * 1024;

    /* The header field that carries the page secret, and those naming a
    ** piece of an upload. */
    static constexpr const char *kSecretField = "X-Workplace-Secret";
    static constexpr const char *kUploadField = "X-Upload-Id";
    static constexpr const char *kOffsetField = "X-Upload-Offset";

    /* A request to `largePath` may carry up to largeLimit bytes of body,
    ** any other bodyLimit. */
    RequestReader(std::size_t headerLimit, std::size_t bodyLimit, std::string_view largePath = {},
                  std::size_t largeLimit = 0);
    /* The request as far as it was read: its fields once the header was. */
    const Request &partial() const { return request_; }
    /* The request read (after is_done()); the reader is spent. */
    Request release() { return std::move(request_); }

private:
    using error_code = boost::beast::error_code;
    using string_view = boost::beast::string_view;
    using verb = boost::beast::http::verb;
    using field = boost::beast::http::field;

    void on_request_impl(verb method, string_view methodText, string_view target, int version,
                         error_code &ec) override;
    void on_response_impl(int, string_view, int, error_code &ec) override;
    void on_field_impl(field name, string_view nameText, string_view value, error_code &ec) override;
    void on_header_impl(error_code &) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t> &length, error_code &ec) override;
    std::size_t on_body_impl(string_view body, error_code &ec) override;
    void on_chunk_header_impl(std::uint64_t, string_view, error_code &) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code &ec) override;
    void on_finish_impl(error_code &) override {}

    std::size_t bodyLimit_;
    std::string largePath_;
    std::size_t largeLimit_;
    Request request_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_READER_H */
