/*
** savedstate.h: an object's saved state, keyed by (class key, key number),
** each value a text or a ULONG, kept in key order as one byte string.
**
** The bytes are the form in which the home keeps the state, so an object's
** state is read from the home, handed to the object, saved and written back
** without ever being taken apart: a shell wakes and saves objects by the
** hundred thousand, and each holds only a handful of values.  Lookups scan
** the entries in place and copy nothing.
**
** Each entry, all numbers little-endian:
**     u8 kind (0 a text, 1 a ULONG), u32 key number,
**     u32 length and bytes of the class key,
**     a text: u32 length and bytes; a ULONG: u32 value.
** Entries stand in increasing order of class key (bytewise), then key
** number, each key once; bytes that break any of this are refused.
*/
#ifndef STORE_SAVEDSTATE_H
#define STORE_SAVEDSTATE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace store {

/* One saved value: a text (wpSaveString) or a ULONG (wpSaveLong).  A value
** is read back only in the kind in which it was saved. */
struct StateValue {
    enum class Kind { String, Long };
    Kind          kind = Kind::Long;
    std::string   text;
    std::uint32_t number = 0;

    static StateValue ofString(std::string_view s) { return {Kind::String, std::string(s), 0}; }
    static StateValue ofLong(std::uint32_t n) { return {Kind::Long, {}, n}; }
    bool operator==(const StateValue &) const = default;
};

/* Values are keyed by (class key, key number); the class key compares
** exactly. */
using StateKey = std::pair<std::string, std::uint32_t>;

/* One entry as the state holds it; valid until the state changes. */
struct StateView {
    std::string_view  classKey;
    std::uint32_t     key = 0;
    StateValue::Kind  kind = StateValue::Kind::Long;
    std::string_view  text;         /* a text's bytes */
    std::uint32_t     number = 0;   /* a ULONG */

    bool isText() const noexcept { return kind == StateValue::Kind::String; }
    StateValue value() const {
        return isText() ? StateValue::ofString(text) : StateValue::ofLong(number);
    }
};

class SavedState {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = StateView;
        using difference_type = std::ptrdiff_t;
        using pointer = const StateView *;
        using reference = const StateView &;

        const_iterator() = default;
        const StateView &operator*() const noexcept { return view_; }
        const StateView *operator->() const noexcept { return &view_; }
        const_iterator &operator++() noexcept;
        const_iterator operator++(int) noexcept {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator &other) const noexcept { return at_ == other.at_; }

    private:
        friend class SavedState;
        const_iterator(std::string_view bytes, size_t at) noexcept;

        std::string_view bytes_;
        size_t           at_ = 0;
        size_t           next_ = 0;
        StateView        view_;
    };
    using iterator = const_iterator;

    SavedState() = default;
    SavedState(const SavedState &) = default;
    SavedState &operator=(const SavedState &) = default;
    /* A state moved from is empty: its offsets must not outlive its bytes. */
    SavedState(SavedState &&other) noexcept
        : bytes_(std::move(other.bytes_)), count_(other.count_), last_(other.last_) {
        other.clear();
    }
    SavedState &operator=(SavedState &&other) noexcept {
        if (this != &other) {
            bytes_ = std::move(other.bytes_);
            count_ = other.count_;
            last_ = other.last_;
            other.clear();
        }
        return *this;
    }
    /* Later entries of one key replace earlier ones. */
    SavedState(std::initializer_list<std::pair<StateKey, StateValue>> entries);

    /* The bytes as the home keeps them, or nothing when they break the
    ** form (a damaged home). */
    static std::optional<SavedState> fromBytes(std::string bytes);
    const std::string &bytes() const noexcept { return bytes_; }

    const_iterator begin() const noexcept { return const_iterator(bytes_, 0); }
    const_iterator end() const noexcept { return const_iterator(bytes_, bytes_.size()); }
    size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }

    std::optional<StateView> lookup(std::string_view classKey, std::uint32_t key) const noexcept;
    const_iterator find(std::string_view classKey, std::uint32_t key) const noexcept;
    const_iterator find(const StateKey &key) const noexcept { return find(key.first, key.second); }
    bool contains(const StateKey &key) const noexcept { return find(key) != end(); }
    /* The value of key; std::out_of_range when there is none. */
    StateValue at(const StateKey &key) const;

    /* Sets the value of key, adding the key when it is new.  Values written
    ** in key order (as a save writes them) go on the end without a search.
    ** False, changing nothing, for a class key or text too long for its
    ** 32-bit length. */
    bool setText(std::string_view classKey, std::uint32_t key, std::string_view text);
    bool setNumber(std::string_view classKey, std::uint32_t key, std::uint32_t number);
    void insert_or_assign(const StateKey &key, const StateValue &value);
    /* Adds key with value unless key is there already. */
    void try_emplace(const StateKey &key, const StateValue &value);
    /* Removes key; the number of values removed. */
    size_t erase(const StateKey &key);
    void clear() noexcept {
        bytes_.clear();
        count_ = 0;
        last_ = 0;
    }
    void reserve(size_t bytes) { bytes_.reserve(bytes); }

    /* The form is canonical: equal states have equal bytes. */
    bool operator==(const SavedState &other) const noexcept { return bytes_ == other.bytes_; }

private:
    struct Place {
        size_t at;     /* where the key's entry is or would go */
        size_t length; /* its length, 0 when the key is absent */
    };
    Place place(std::string_view classKey, std::uint32_t key) const noexcept;
    bool set(std::string_view classKey, std::uint32_t key, StateValue::Kind kind, std::string_view text,
             std::uint32_t number);

    std::string bytes_;
    size_t      count_ = 0;
    size_t      last_ = 0;   /* offset of the last entry */
};

} // namespace store

#endif /* STORE_SAVEDSTATE_H */
