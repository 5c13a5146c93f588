/*
** offers.cpp: the tokens of pictures and downloads.
*/
#include "offers.h"

#include <algorithm>

#include <openssl/crypto.h>

#include "secret.h"

namespace workplace::web {

Offers::~Offers() {
    for (Entry &e : entries_) forget(e);
}

void Offers::forget(Entry &entry) {
    OPENSSL_cleanse(entry.token.data(), entry.token.size());
    entry.token.clear();
}

std::optional<std::string> Offers::offer(Offer offer, std::chrono::steady_clock::time_point now) {
    std::optional<std::string> token = makeToken();
    if (!token) return std::nullopt;
    if (offer.kind == Offer::Kind::Download) offer.expires = now + kDownloadLife;
    std::lock_guard guard(mutex_);
    std::erase_if(entries_, [&](Entry &e) {
        bool gone = e.offer.expires <= now;
        if (gone) forget(e);
        return gone;
    });
    while (entries_.size() >= kMost) {
        forget(entries_.front());
        entries_.erase(entries_.begin());
    }
    entries_.push_back(Entry{*token, std::move(offer)});
    return token;
}

void Offers::withdraw(std::string_view token) {
    std::lock_guard guard(mutex_);
    std::erase_if(entries_, [&](Entry &e) {
        bool match = sameToken(token, e.token);
        if (match) forget(e);
        return match;
    });
}

void Offers::withdrawAll() {
    std::lock_guard guard(mutex_);
    for (Entry &e : entries_) forget(e);
    entries_.clear();
}

std::optional<Offer> Offers::take(Offer::Kind kind, std::string_view token, std::chrono::steady_clock::time_point now) {
    std::lock_guard guard(mutex_);
    /* Every entry is compared, whichever matches. */
    std::size_t found = entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (sameToken(token, entries_[i].token)) found = i;
    if (found == entries_.size()) return std::nullopt;
    Entry &e = entries_[found];
    if (e.offer.kind != kind) return std::nullopt;
    if (e.offer.expires <= now) {
        forget(e);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(found));
        return std::nullopt;
    }
    Offer offer = e.offer;
    if (kind == Offer::Kind::Download) {
        forget(e);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(found));
    }
    return offer;
}

std::size_t Offers::count() const {
    std::lock_guard guard(mutex_);
    return entries_.size();
}

} // namespace workplace::web
