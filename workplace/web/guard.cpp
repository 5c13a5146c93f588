/*
** guard.cpp: Host, Origin and token checks of the browser desktop.
*/
#include "guard.h"

namespace workplace::web {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

/* The value of `name` in a list "a=1<sep>b=2". */
std::optional<std::string_view> listValue(std::string_view list, char separator, std::string_view name) {
    while (!list.empty()) {
        size_t end = list.find(separator);
        std::string_view item = trim(list.substr(0, end));
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
        size_t eq = item.find('=');
        if (eq != std::string_view::npos && item.substr(0, eq) == name) return item.substr(eq + 1);
    }
    return std::nullopt;
}

} // namespace

bool hostAllowed(std::string_view host, unsigned short port) {
    std::string suffix = ":" + std::to_string(port);
    for (std::string_view name : {"127.0.0.1", "[::1]", "localhost"}) {
        if (host == std::string(name) + suffix) return true;
    }
    return false;
}

bool originAllowed(std::string_view origin, std::string_view host) {
    return origin == "http://" + std::string(host);
}

std::string cookieName(unsigned short port) { return "workplace-" + std::to_string(port); }

std::string setCookie(unsigned short port, std::string_view token) {
    return cookieName(port) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Strict";
}

std::optional<std::string_view> cookieValue(std::string_view header, std::string_view name) {
    return listValue(header, ';', name);
}

std::optional<std::string_view> queryValue(std::string_view target, std::string_view name) {
    size_t q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    return listValue(target.substr(q + 1), '&', name);
}

std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

} // namespace workplace::web
