// fuzz_page.cpp: what reaches the browser desktop from outside: a request's
// target, Host and Origin headers as the guard reads them, and a message
// of the live page as the desktop turns it into an input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "guard.h"
#include "viewjson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    (void)workplace::web::hostAllowed(text, 8080);
    (void)workplace::web::originAllowed(text, "127.0.0.1:8080");
    (void)workplace::web::pathOf(text);
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    (void)workplace::web::inputOf(message);
    return 0;
}
