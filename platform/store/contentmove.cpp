/*
** contentmove.cpp: storing a descriptor's bytes as a content file and
** writing a content file out, with the type sniffed on the way.
*/
#include "store/contentmove.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace store {

// Moves bytes between descriptors and content files, and finds a type from the bytes as they pass.
// The store functions open a draft, feed the same bytes to a TypeSniffer and to the draft's file,
// and call keep() last; a failure before that drops the draft, so no partial file stays. The
// sniffer carries its state from one chunk to the next, which lets a file of any length be typed
// without holding it in memory.
const char kTypeText[] = "text/plain";
const char kTypeOther[] = "application/octet-stream";

namespace {

constexpr std::size_t kChunk = std::size_t(1) << 20;

// A fixed byte string expected at offset `at`; type() takes the first row that matches.
struct Signature {
    std::string_view bytes;
    std::size_t at;
    const char *type;
};

/* WebP is "RIFF" size "WEBP": both parts must be there. */
constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 0, "image/png"},
    {"\xff\xd8\xff", 0, "image/jpeg"},
    {"GIF87a", 0, "image/gif"},
    {"GIF89a", 0, "image/gif"},
};

// The length is tested first because substr throws when the offset lies past the end, as with a
// file shorter than the signature.
bool hasAt(std::string_view head, std::string_view part, std::size_t at) {
    return head.size() >= at + part.size() && head.substr(at, part.size()) == part;
}

// Used for empty files alone, which have no bytes to judge by. The text after the last dot
// decides, in lower case: "a.tar.GZ" gives "gz" and so application/gzip, while an unknown or
// absent extension gives text.
std::string byExtension(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return kTypeText;
    std::string ext(fileName.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::pair<std::string_view, const char *> kKnown[] = {
        {"pdf", "application/pdf"}, {"zip", "application/zip"}, {"gz", "application/gzip"},
        {"mp3", "audio/mpeg"},      {"mp4", "video/mp4"},       {"bin", kTypeOther},
    };
    for (const auto &[known, type] : kKnown)
        if (ext == known) return type;
    /* An empty file is no picture, whatever its name says. */
    return kTypeText;
}

/* Waits until fd can be read or written, for a descriptor that may have
** been handed over non-blocking. */
bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, -1);
        // An error or hang-up on the descriptor also makes poll return above 0; the caller's next
        // read or write then reports it.
        if (n > 0) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

} // namespace

bool isTextType(std::string_view type) { return type == kTypeText; }

bool isPictureType(std::string_view type) {
    return type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/webp";
}

void TypeSniffer::feed(const char *bytes, std::size_t count) {
    // Sixteen bytes cover the longest check in type(), "WEBP" at offset 8 to 11. Short feeds add
    // up until the head is full.
    if (head_.size() < 16) head_.append(bytes, std::min(count, 16 - head_.size()));
    size_ += count;
    for (std::size_t i = 0; i < count && utf8_; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // pending_ counts the continuation bytes still due. It outlives the call, so a character
        // split between two chunks is still checked whole: e2 at the end of one chunk leaves 2,
        // and 82 ac at the start of the next bring it to 0.
        if (pending_ == 0) {
            /* A NUL is no character of a text, whatever UTF-8 allows. */
            if (c == 0) utf8_ = false;
            if (c < 0x80) continue;
            // c0 and c1 could only begin overlong forms and f5 upwards would pass U+10FFFF, so
            // they fall through to the rejection.
            if (c >= 0xc2 && c <= 0xdf) pending_ = 1;
            else if (c >= 0xe0 && c <= 0xef) pending_ = 2;
            else if (c >= 0xf0 && c <= 0xf4) pending_ = 3;
            else utf8_ = false;
            lead_ = c;
            second_ = true;
            continue;
        }
        if ((c & 0xc0) != 0x80) {
            utf8_ = false;
            break;
        }
        // Only the second byte has a range that depends on the lead. For example ed a0 80 would be
        // the surrogate U+D800: the lead is ed and a0 is above 9f, so it is refused.
        if (second_) {
            /* Overlong forms, surrogates and code points past U+10FFFF. */
            if ((lead_ == 0xe0 && c < 0xa0) || (lead_ == 0xed && c > 0x9f) || (lead_ == 0xf0 && c < 0x90) ||
                (lead_ == 0xf4 && c > 0x8f))
                utf8_ = false;
            second_ = false;
        }
        --pending_;
    }
}

std::string TypeSniffer::type(std::string_view fileName) const {
    for (const Signature &s : kSignatures)
        if (hasAt(head_, s.bytes, s.at)) return s.type;
    // Bytes 4 to 7 hold a size that varies, so this cannot be a row of the table.
    if (hasAt(head_, "RIFF", 0) && hasAt(head_, "WEBP", 8)) return "image/webp";
    if (size_ == 0) return byExtension(fileName);
    // A pending count above 0 means the file ended inside a character, and such a file is not
    // text.
    if (utf8_ && pending_ == 0) return kTypeText;
    return kTypeOther;
}

/* All of it into a draft's file. */
static base::Status writeAll(int fd, const char *bytes, std::size_t count) {
    // write may take fewer bytes than offered, so the rest is offered again from where it stopped.
    for (std::size_t done = 0; done < count;) {
        ssize_t w = ::write(fd, bytes + done, count - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return base::Error{"it cannot be stored: " + writeFailure(errno)};
        done += static_cast<std::size_t>(w);
    }
    return {};
}

// Reads from the descriptor's current position to its end and leaves it open for the caller.
base::Result<Stored> storeFrom(const ContentFiles &files, int from, std::uint64_t limitBytes,
                               std::string_view fileName) {
    auto draft = files.draft();
    if (!draft) return draft.error();
    std::vector<char> buffer(kChunk);
    TypeSniffer sniffer;
    std::uint64_t size = 0;
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // Only an empty non-blocking descriptor gets here; the wait has no time limit, and the
            // read is then tried again.
            if (errno == EAGAIN && waitFor(from, POLLIN)) continue;
            return base::Error{"it cannot be read: " + std::string(std::strerror(errno))};
        }
        if (n == 0) break;
        size += static_cast<std::uint64_t>(n);
        // Tested before the chunk is written, so the draft never grows past the limit. A file of
        // exactly limitBytes is accepted.
        if (size > limitBytes) return base::Error{"it is larger than the largest data file, " + limitText(limitBytes)};
        sniffer.feed(buffer.data(), static_cast<std::size_t>(n));
        if (base::Status written = writeAll(draft->fd(), buffer.data(), static_cast<std::size_t>(n)); !written)
            return written.error();
    }
    Stored stored{draft->name(), size, sniffer.type(fileName)};
    if (base::Status kept = draft->keep(); !kept) return kept.error();
    return stored;
}

// Applies no size limit, unlike storeFrom(): a caller that has one must check it beforehand.
base::Result<Stored> storeBytes(const ContentFiles &files, std::string_view bytes, std::string_view fileName) {
    auto draft = files.draft();
    if (!draft) return draft.error();
    TypeSniffer sniffer;
    sniffer.feed(bytes.data(), bytes.size());
    if (base::Status written = writeAll(draft->fd(), bytes.data(), bytes.size()); !written) return written.error();
    Stored stored{draft->name(), bytes.size(), sniffer.type(fileName)};
    if (base::Status kept = draft->keep(); !kept) return kept.error();
    return stored;
}

// Closes neither descriptor. On an error, `to` may already have received part of the file.
base::Status copyOut(int from, int to) {
    std::vector<char> buffer(kChunk);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return base::Error{"its content file cannot be read: " + std::string(std::strerror(errno))};
        if (n == 0) return {};
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno == EAGAIN && waitFor(to, POLLOUT)) continue;
            if (w < 0) return base::Error{writeFailure(errno)};
            done += w;
        }
    }
}

// Counts in units of 1048576 bytes and rounds down: 104857600 gives "100 MB", 1572864 gives "1
// MB", and anything under one unit gives "0 MB".
std::string limitText(std::uint64_t limitBytes) { return std::to_string(limitBytes >> 20) + " MB"; }

} // namespace store
