/*
** admission.cpp: one-time tokens and page secrets.  Every comparison looks
** at every entry in constant time, so the time taken tells nothing of
** which entry or how much of one matched.
*/
#include "admission.h"

#include <openssl/crypto.h>

#include "secret.h"

namespace workplace::web {
namespace {

void forget(std::string &text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

/* The index of the entry equal to `presented`, or the list's size. */
size_t findIn(const std::deque<std::string> &list, std::string_view presented) {
    size_t found = list.size();
    for (size_t i = 0; i < list.size(); ++i)
        if (sameToken(presented, list[i])) found = i;
    return found;
}

void keepAtMost(std::deque<std::string> &list, size_t most) {
    while (list.size() > most) {
        forget(list.front());
        list.pop_front();
    }
}

} // namespace

Admission::~Admission() {
    for (std::string &t : tokens_) forget(t);
    for (std::string &s : secrets_) forget(s);
}

std::optional<std::string> Admission::newToken() {
    std::optional<std::string> token = makeToken();
    if (!token) return std::nullopt;
    std::lock_guard guard(mutex_);
    tokens_.push_back(*token);
    keepAtMost(tokens_, kTokens);
    return token;
}

std::optional<std::string> Admission::exchange(std::string_view token) {
    std::lock_guard guard(mutex_);
    size_t at = findIn(tokens_, token);
    if (at == tokens_.size()) return std::nullopt;
    std::optional<std::string> secret = makeToken();
    if (!secret) return std::nullopt;   /* the token stays: it may be tried again */
    forget(tokens_[at]);
    tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(at));
    secrets_.push_back(*secret);
    keepAtMost(secrets_, kSecrets);
    return secret;
}

bool Admission::admits(std::string_view secret) const {
    std::lock_guard guard(mutex_);
    return findIn(secrets_, secret) != secrets_.size();
}

} // namespace workplace::web
