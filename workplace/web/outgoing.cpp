/*
** outgoing.cpp: pictures shown and downloads asked for.
*/
#include "outgoing.h"

#include <nlohmann/json.hpp>

#include "../lockstate.h"
#include "../text.h"

namespace workplace::web {
namespace {

/* The types a picture control is served as: the shell's four, never a
** type a browser would run. */
bool pictureType(std::string_view type) {
    return type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/webp";
}

/* Whether the object is inside no locked folder, the desktop not locked up. */
bool reachable(Host &host, WPObject *obj) {
    if (obj == nullptr || host.shell().lockedUp()) return false;
    WPFolder *in = folderOf(obj);
    return in == nullptr || lockedAround(in) == nullptr;
}

} // namespace

void Outgoing::beginShowing() {
    for (auto &[frame, shown] : pictures_) shown.seen = false;
}

std::string Outgoing::pictureUrl(Host &host, HWND frame, const pm::WindowView &picture) {
    std::optional<store::ContentFiles> files = host.shell().contentFiles();
    if (offers_ == nullptr || !files || !store::ContentFiles::validName(picture.picture) ||
        !pictureType(picture.pictureType))
        return {};
    Shown &shown = pictures_[frame];
    if (shown.token.empty() || shown.content != picture.picture) {
        if (!shown.token.empty()) offers_->withdraw(shown.token);
        std::optional<std::string> token =
            offers_->offer(Offer{Offer::Kind::Picture, files->pathOf(picture.picture), picture.pictureType, {}});
        shown.content = picture.picture;
        shown.token = token.value_or("");
    }
    shown.seen = true;
    return shown.token.empty() ? std::string() : "/picture/" + shown.token;
}

void Outgoing::endShowing() {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        if (offers_ != nullptr && !it->second.token.empty()) offers_->withdraw(it->second.token);
        it = pictures_.erase(it);
    }
}

void Outgoing::settle(Host &host) {
    /* What has expired the server refuses anyway: it needs no watching,
    ** and every event's settle walks only the last minute's downloads. */
    auto now = std::chrono::steady_clock::now();
    std::erase_if(downloads_, [&](const Download &d) {
        bool gone = d.expires <= now || !reachable(host, host.shell().byHandle(d.handle));
        if (gone && offers_ != nullptr) offers_->withdraw(d.token);
        return gone;
    });
    while (downloads_.size() > Offers::kMost) downloads_.erase(downloads_.begin());
}

void Outgoing::withdrawAll() {
    if (offers_ != nullptr) offers_->withdrawAll();
    pictures_.clear();
    downloads_.clear();
}

void Outgoing::saveToComputer(Host &host, WPObject *obj) {
    nlohmann::json answer = {{"t", "download"}};
    std::optional<wps::Shell::DataFile> data = host.shell().dataFile(obj);
    std::optional<store::ContentFiles> files = host.shell().contentFiles();
    std::string name = nameOf(obj);
    auto refuse = [&](const std::string &why) {
        answer["refused"] = why;
        send_(answer.dump());
    };
    if (!data || !files || offers_ == nullptr) return refuse(name + " cannot be saved to the computer from here.");
    if (!reachable(host, obj)) return refuse(name + " is locked away: nothing of it is saved.");
    if (data->content.empty()) return refuse(name + " has no contents to save.");
    auto now = std::chrono::steady_clock::now();
    std::optional<std::string> token =
        offers_->offer(Offer{Offer::Kind::Download, files->pathOf(data->content), data->type, name}, now);
    if (!token) return refuse("The system's random source cannot be read.");
    downloads_.push_back(Download{*token, handleOf(obj), now + Offers::kDownloadLife});
    answer["url"] = "/download/" + *token;
    answer["name"] = name;
    send_(answer.dump());
}

} // namespace workplace::web
