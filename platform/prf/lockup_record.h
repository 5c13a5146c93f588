// lockup_record.h: the desktop lock-up record in its text form, the one
// place that reads, builds and writes it.  The password is kept upper-cased
// by the process's code page and scrambled with the key of the record's
// seed byte, the form the class library reads and decodes on its own.  A
// record wipes its bytes when it goes.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "lockup.h"

namespace prf {

class LockupRecord {
public:
    LockupRecord() { bytes_.fill(0); }
    ~LockupRecord();
    LockupRecord(const LockupRecord &) = delete;
    LockupRecord &operator=(const LockupRecord &) = delete;

    // The record the class library reads (the user profile's, else the
    // system's), zero beyond what the profile holds; false when there is none.
    [[nodiscard]] bool read();

    // Into the user profile; false when the profile was not written.
    [[nodiscard]] bool write() const;
    [[nodiscard]] static bool remove();

    // The length of the password text: up to its first zero byte.
    [[nodiscard]] size_t passwordLength() const;

    // Holds normalised text (at most LOCKUP_PASSWORD_SIZE bytes) scrambled
    // with the key of seed, and nothing else.
    void set(unsigned char seed, std::string_view normalised);

    // Whether normalised text is the password the record holds, compared in
    // a time that does not tell where they differ.
    [[nodiscard]] bool holds(std::string_view normalised) const;

private:
    std::array<unsigned char, LOCKUP_RECORD_SIZE> bytes_;
};

// The record's form of a text, in place: upper-cased by the process's code
// page.  text ends with its zero byte.
void normaliseLockupText(std::span<char> text);

}  // namespace prf
