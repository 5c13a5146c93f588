/*
** outqueue.cpp: the bounded queue of a page's messages.
*/
#include "outqueue.h"

#include <cassert>

namespace workplace::web {

// Keeps messages in order of arrival and counts the bytes of their text. push reckons what would
// stay without the older entry of that key before changing anything, so a refusal leaves that
// entry waiting. With a limit of 100 and 60 kept, 40 more fit and 41 do not.
bool OutQueue::push(std::string message, std::string key) {
    auto older = entries_.end();
    if (!key.empty())
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->key == key) older = it;
    size_t kept = bytes_ - (older != entries_.end() ? older->text.size() : 0);
    bool alone = kept == 0;
    if (!alone && kept + message.size() > limit_) return false;
    if (older != entries_.end()) entries_.erase(older);
    bytes_ = kept + message.size();
    entries_.push_back(Entry{std::move(key), std::move(message)});
    return true;
}

std::optional<std::string> OutQueue::pop() {
    if (entries_.empty()) return std::nullopt;
    std::string text = std::move(entries_.front().text);
    entries_.pop_front();
    assert(bytes_ >= text.size());
    bytes_ -= text.size();
    return text;
}

void OutQueue::clear() {
    entries_.clear();
    bytes_ = 0;
}

} // namespace workplace::web
