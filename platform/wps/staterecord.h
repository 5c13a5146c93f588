/*
** staterecord.h: an object's saved values, keyed by (class key, key number)
** and kept in key order.  An object holds a handful of values, and the shell
** wakes and saves objects by the hundred thousand, so the record is one
** sorted array rather than a tree of separately allocated nodes: a record is
** filled, copied and freed with one allocation for its values.
**
** It offers the part of an ordered map's interface that the shell uses.
*/
#ifndef WPS_STATERECORD_H
#define WPS_STATERECORD_H

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pmtypes.h"

namespace wps {

/* One saved value: a text (wpSaveString) or a ULONG (wpSaveLong).  A value
** is read back only in the kind in which it was saved. */
struct StateValue {
    enum class Kind { String, Long };
    Kind        kind = Kind::Long;
    std::string text;
    ULONG       number = 0;

    static StateValue ofString(std::string_view s) { return {Kind::String, std::string(s), 0}; }
    static StateValue ofLong(ULONG n) { return {Kind::Long, {}, n}; }
    bool operator==(const StateValue &) const = default;
};

/* Values are keyed by (class key, key number); the class key compares
** exactly. */
using StateKey = std::pair<std::string, ULONG>;

class StateRecord {
public:
    using value_type = std::pair<StateKey, StateValue>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    StateRecord() = default;
    /* Later entries of one key replace earlier ones. */
    StateRecord(std::initializer_list<value_type> entries) {
        for (const value_type &entry : entries) insert_or_assign(entry.first, entry.second);
    }

    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept { entries_.clear(); }
    void reserve(size_t n) { entries_.reserve(n); }
    void swap(StateRecord &other) noexcept { entries_.swap(other.entries_); }

    iterator find(std::string_view classKey, ULONG key) {
        auto at = lowerBound(classKey, key);
        return at != end() && matches(*at, classKey, key) ? at : end();
    }
    const_iterator find(std::string_view classKey, ULONG key) const {
        return const_cast<StateRecord *>(this)->find(classKey, key);
    }
    iterator find(const StateKey &key) { return find(key.first, key.second); }
    const_iterator find(const StateKey &key) const { return find(key.first, key.second); }
    bool contains(const StateKey &key) const { return find(key) != end(); }

    const StateValue &at(const StateKey &key) const {
        auto found = find(key);
        if (found == end()) throw std::out_of_range("StateRecord::at");
        return found->second;
    }

    /* The value of key, made empty when the key is new. */
    StateValue &operator[](const StateKey &key) {
        auto at = lowerBound(key.first, key.second);
        if (at == end() || !matches(*at, key.first, key.second)) at = entries_.emplace(at, key, StateValue{});
        return at->second;
    }

    /* Sets the value of key, adding the key when it is new. */
    void insert_or_assign(StateKey key, StateValue value) {
        growOnce();
        auto at = lowerBound(key.first, key.second);
        if (at != end() && matches(*at, key.first, key.second)) at->second = std::move(value);
        else entries_.emplace(at, std::move(key), std::move(value));
    }
    /* Adds key with value unless key is there already. */
    void try_emplace(StateKey key, StateValue value) {
        auto at = lowerBound(key.first, key.second);
        if (at == end() || !matches(*at, key.first, key.second))
            entries_.emplace(at, std::move(key), std::move(value));
    }
    /* insert_or_assign for entries that mostly come in key order: those
    ** go on the end without a search. */
    void append(StateKey key, StateValue value) {
        growOnce();
        if (entries_.empty() || entries_.back().first < key) entries_.emplace_back(std::move(key), std::move(value));
        else insert_or_assign(std::move(key), std::move(value));
    }

    /* Removes key; the number of values removed. */
    size_t erase(const StateKey &key) {
        auto found = find(key);
        if (found == end()) return 0;
        entries_.erase(found);
        return 1;
    }

    bool operator==(const StateRecord &) const = default;

private:
    /* A save writes its values one by one: room for a typical object's
    ** values at the first spares the doublings. */
    void growOnce() {
        if (entries_.capacity() == 0) entries_.reserve(kTypicalValues);
    }
    static constexpr size_t kTypicalValues = 8;

    static bool matches(const value_type &entry, std::string_view classKey, ULONG key) {
        return entry.first.second == key && entry.first.first == classKey;
    }
    iterator lowerBound(std::string_view classKey, ULONG key) {
        return std::lower_bound(entries_.begin(), entries_.end(), std::pair(classKey, key),
                                [](const value_type &entry, const std::pair<std::string_view, ULONG> &k) {
                                    int c = std::string_view(entry.first.first).compare(k.first);
                                    return c < 0 || (c == 0 && entry.first.second < k.second);
                                });
    }

    std::vector<value_type> entries_;
};

} // namespace wps

#endif /* WPS_STATERECORD_H */
