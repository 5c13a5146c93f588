// page.h: the browser desktop's live connection as a page has it, for the
// tests that need a view open on the desktop: what the desktop pushes, and
// what a person does there (open an object, type into a dialog).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace e2e {

class Page {
public:
    // Connects to the desktop's live address with its token.
    Page(unsigned short port, const std::string &token);
    ~Page();
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;

    bool connected() const { return connected_; }
    void send(const nlohmann::json &message);
    // The next message that `match` takes (the others are passed over);
    // nullopt when none came in time or the connection ended.
    std::optional<nlohmann::json> next(const std::function<bool(const nlohmann::json &)> &match,
                                       std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The handle of the icon on the desktop titled so (its first line).
    std::optional<unsigned long> handleOf(const std::string &title);
    // Opens the object shown on the desktop, typing the password when a
    // dialog asks for it; the frame of its view once that is shown.
    std::optional<unsigned long> open(unsigned long handle, const std::string &password);
    // Double-clicks the object's icon on the desktop.
    void doubleClick(unsigned long handle);
    // The dialog or message box the desktop shows next: its window.
    std::optional<unsigned long> nextModal(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Each character as a key, then Enter, into the modal window.
    void type(unsigned long hwnd, const std::string &text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool connected_ = false;
    nlohmann::json lastState_;
};

}  // namespace e2e
