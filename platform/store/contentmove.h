/*
** contentmove.h: bytes moved between a descriptor and a home's content
** files, and the type they are told as they pass.  These run where the
** bytes are, never on the shell's thread: in the program that forwards a
** command, or on a worker of the shell's process.
**
** The type comes from the first bytes (the PNG, JPEG, GIF and WebP
** signatures), else from the whole (valid UTF-8 without a NUL is text),
** and the name's
** extension is asked only where the bytes say nothing (an empty file).
*/
#ifndef STORE_CONTENTMOVE_H
#define STORE_CONTENTMOVE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "store/contentfiles.h"

namespace store {

extern const char kTypeText[];    /* "text/plain" */
extern const char kTypeOther[];   /* "application/octet-stream" */

/* True for the types a text view shows. */
bool isTextType(std::string_view type);
/* True for the picture types (PNG, JPEG, GIF, WebP). */
bool isPictureType(std::string_view type);

/* Watches the bytes of one file as they pass, in order. */
class TypeSniffer {
public:
    void feed(const char *bytes, std::size_t count);
    /* The type of what was fed; the extension of fileName only for an
    ** empty file. */
    std::string type(std::string_view fileName) const;

private:
    std::string head_;          /* the first bytes, up to 16 */
    std::uint64_t size_ = 0;
    bool utf8_ = true;
    int pending_ = 0;           /* continuation bytes a sequence still wants */
    unsigned char lead_ = 0;    /* the sequence's lead, for its second byte */
    bool second_ = false;       /* the next byte is a sequence's second */
};

/* What a stored content file is. */
struct Stored {
    std::string name;
    std::uint64_t size = 0;
    std::string type;
};

/* Reads `from` to its end into a new content file, kept whole: its name,
** size and type (fileName for the extension).  Refused, with nothing
** left, past limitBytes or on any read or write error. */
base::Result<Stored> storeFrom(const ContentFiles &files, int from, std::uint64_t limitBytes,
                               std::string_view fileName);

/* The same for bytes at hand (an edited text). */
base::Result<Stored> storeBytes(const ContentFiles &files, std::string_view bytes, std::string_view fileName);

/* Writes everything of `from` (a content file) to `to`. */
base::Status copyOut(int from, int to);

/* The limit on one data file's size as told to people: "4096 MB". */
std::string limitText(std::uint64_t limitBytes);

} // namespace store

#endif /* STORE_CONTENTMOVE_H */
