/*
** reader.cpp: the request reader: the fields kept, the body taken.
*/
#include "reader.h"

#include <algorithm>

namespace workplace::web {

namespace http = boost::beast::http;

namespace {

// Names outside Beast's own table arrive as `unknown`, so the page's three fields are told apart
// by their text, in any letter case.
bool kept(http::field name, boost::beast::string_view text) {
    switch (name) {
    case http::field::unknown:
        for (const char *own : {RequestReader::kSecretField, RequestReader::kUploadField, RequestReader::kOffsetField})
            if (boost::beast::iequals(text, own)) return true;
        return false;
    case http::field::host:
    case http::field::origin:
    case http::field::connection:
    case http::field::upgrade:
    case http::field::sec_websocket_key:
    case http::field::sec_websocket_version:
        return true;
    default:
        return false;
    }
}

} // namespace

RequestReader::RequestReader(std::size_t headerLimit, std::size_t bodyLimit, std::string_view largePath,
                             std::size_t largeLimit)
    : bodyLimit_(bodyLimit), largePath_(largePath), largeLimit_(largeLimit) {
    header_limit(static_cast<std::uint32_t>(headerLimit));
    // The target is not known yet, so the parser gets the larger bound; the body callbacks below
    // hold the request to its own bodyLimit_.
    body_limit(std::max(bodyLimit, largeLimit));
}

void RequestReader::on_request_impl(verb method, string_view methodText, string_view target, int version,
                                    error_code &) {
    // Beast's method() throws for verb::unknown, so such a method is kept as its text.
    if (method == verb::unknown) request_.method_string(methodText);
    else request_.method(method);
    request_.target(target);
    request_.version(static_cast<unsigned>(version));
    std::string_view path(target.data(), target.size());
    // "/upload?x=1" is compared as "/upload"; with no '?' find gives npos and the whole target
    // stays.
    path = path.substr(0, path.find('?'));
    if (!largePath_.empty() && path == largePath_) bodyLimit_ = largeLimit_;
}

void RequestReader::on_response_impl(int, string_view, int, error_code &ec) { ec = http::error::bad_method; }

void RequestReader::on_field_impl(field name, string_view nameText, string_view value, error_code &ec) {
    // This comes before the size check, so a skipped field of any length raises no error.
    if (!kept(name, nameText)) return;
    if (value.size() > kKeptFieldBytes) {
        ec = http::error::bad_value;
        return;
    }
    if (name == field::unknown) request_.insert(nameText, value);
    else request_.insert(name, value);
}

void RequestReader::on_body_init_impl(const boost::optional<std::uint64_t> &length, error_code &ec) {
    // Checked before the reserve, so a declared length cannot claim memory beyond the limit. A
    // chunked body has no length and is bounded as it arrives.
    if (length && *length > bodyLimit_) {
        ec = http::error::body_limit;
        return;
    }
    if (length) request_.body().reserve(static_cast<std::size_t>(*length));
}

std::size_t RequestReader::on_body_impl(string_view body, error_code &ec) {
    // With a limit of 10 and 8 bytes held, a piece of 3 is refused whole.
    if (request_.body().size() + body.size() > bodyLimit_) {
        ec = http::error::body_limit;
        return 0;
    }
    request_.body().append(body.data(), body.size());
    return body.size();
}

// Chunks append to the same body, so the limit covers their sum.
std::size_t RequestReader::on_chunk_body_impl(std::uint64_t, string_view body, error_code &ec) {
    return on_body_impl(body, ec);
}

} // namespace workplace::web
