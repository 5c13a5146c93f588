// bytes.h: bounds-checked little-endian reads and writes of the compiled
// forms.  A read past the end yields nothing instead of touching memory
// that the bytes do not cover.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace res {

// Reads at absolute offsets of a byte range; every getter fails softly.
class ByteView {
public:
    // Only the span is stored, not a copy, so the bytes must outlive the view and every span that
    // range() hands out.
    explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t size() const { return bytes_.size(); }
    // The sum offset + count is never formed, so huge values cannot wrap round. With 10 bytes,
    // offset 8 passes with count 2 and fails with 3; offset 10 passes only with count 0; offset 11
    // fails before the subtraction could go below zero.
    bool has(size_t offset, size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    std::optional<uint8_t> u8(size_t offset) const {
        if (!has(offset, 1)) return std::nullopt;
        return bytes_[offset];
    }
    std::optional<uint16_t> u16(size_t offset) const {
        if (!has(offset, 2)) return std::nullopt;
        return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    std::optional<int16_t> i16(size_t offset) const {
        auto v = u16(offset);
        if (!v) return std::nullopt;
        // The same 16 bits read as two's complement: 0xFFFE becomes -2.
        return static_cast<int16_t>(*v);
    }
    std::optional<uint32_t> u32(size_t offset) const {
        if (!has(offset, 4)) return std::nullopt;
        // Each byte is widened first, because a byte of 0x80 or more shifted by 24 as a plain int
        // would run into the sign bit.
        return static_cast<uint32_t>(bytes_[offset]) |
               static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes_[offset + 2]) << 16 |
               static_cast<uint32_t>(bytes_[offset + 3]) << 24;
    }
    std::optional<std::span<const uint8_t>> range(size_t offset, size_t count) const {
        if (!has(offset, count)) return std::nullopt;
        return bytes_.subspan(offset, count);
    }
    // The result is a copy and may outlive the bytes. The count alone sets its length, so NULs
    // inside are kept.
    std::optional<std::string> text(size_t offset, size_t count) const {
        auto r = range(offset, count);
        if (!r) return std::nullopt;
        return std::string(r->begin(), r->end());
    }
    // A NUL-terminated text; the NUL must lie within the bytes.
    std::optional<std::string> cstring(size_t offset) const {
        // An offset at or past the end skips the loop and gives nullopt, while a NUL right at the
        // offset gives an empty string. The NUL is not part of the result, so stepping past the
        // text takes size() + 1.
        for (size_t i = offset; i < bytes_.size(); ++i)
            if (bytes_[i] == 0) return text(offset, i - offset);
        return std::nullopt;
    }

private:
    std::span<const uint8_t> bytes_;
};

// Appends little-endian values; patch() rewrites a field written earlier.
class ByteWriter {
public:
    size_t size() const { return bytes_.size(); }
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        // Low byte first: 0x11223344 is stored as 44 33 22 11.
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
    }
    void append(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void cstring(std::string_view text) { append(text); u8(0); }
    void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // Size 13 with boundary 4 grows to 16; a size that is already a multiple stays. The boundary
    // must not be 0.
    void align(size_t boundary) {
        while (bytes_.size() % boundary != 0) bytes_.push_back(0);
    }
    // Overwrites in place and never grows the buffer, so both bytes must have been written before.
    void patch16(size_t offset, uint16_t v) {
        bytes_[offset] = static_cast<uint8_t>(v);
        bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    void patch32(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // Moves the buffer out, so this should be the last call on a writer.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace res
