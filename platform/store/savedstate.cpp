/*
** savedstate.cpp: the byte form of an object's saved state: reading bytes
** from outside with every bound checked, scanning the state's own bytes,
** and keeping the entries in key order.
*/
#include "store/savedstate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace store {

namespace {

constexpr std::uint8_t kKindText = 0;
constexpr std::uint8_t kKindNumber = 1;
constexpr size_t kMaxLength = std::numeric_limits<std::uint32_t>::max();

void putU32(std::string &out, std::uint32_t v)
{
    char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    out.append(b, 4);
}

bool getU32(std::string_view bytes, size_t &at, std::uint32_t &v)
{
    if (bytes.size() - at < 4)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + at);
    v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    at += 4;
    return true;
}

bool getBytes(std::string_view bytes, size_t &at, std::string_view &out)
{
    std::uint32_t length;
    if (!getU32(bytes, at, length) || bytes.size() - at < length)
        return false;
    out = bytes.substr(at, length);
    at += length;
    return true;
}

/* The entry at offset at; next is where the following one starts.  False
** when the bytes there are no whole entry. */
bool decode(std::string_view bytes, size_t at, StateView &view, size_t &next)
{
    if (at >= bytes.size())
        return false;
    std::uint8_t kind = static_cast<std::uint8_t>(bytes[at++]);
    if ((kind != kKindText && kind != kKindNumber) || !getU32(bytes, at, view.key) ||
        !getBytes(bytes, at, view.classKey))
        return false;
    if (kind == kKindText) {
        view.kind = StateValue::Kind::String;
        view.number = 0;
        if (!getBytes(bytes, at, view.text))
            return false;
    } else {
        view.kind = StateValue::Kind::Long;
        view.text = {};
        if (!getU32(bytes, at, view.number))
            return false;
    }
    next = at;
    return true;
}

/*
** The state's own bytes are always whole entries in order (fromBytes checks
** what comes from outside, set() writes nothing else), so scanning them
** needs no bound checks: lookups run for every value of every object woken.
*/
inline std::uint32_t loadU32(const char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}

/* Where the entry at `at` ends, and its key and class key. */
inline size_t scanEntry(const char *b, size_t at, std::uint32_t &key, std::string_view &classKey)
{
    key = loadU32(b + at + 1);
    std::uint32_t keyLength = loadU32(b + at + 5);
    classKey = std::string_view(b + at + 9, keyLength);
    size_t value = at + 9 + keyLength;
    return b[at] == char(kKindText) ? value + 4 + loadU32(b + value) : value + 4;
}

/* The whole entry at `at`; next is where the following one starts. */
inline void readView(std::string_view bytes, size_t at, StateView &view, size_t &next)
{
    const char *b = bytes.data();
    next = scanEntry(b, at, view.key, view.classKey);
    size_t value = at + 9 + view.classKey.size();
    if (b[at] == char(kKindText)) {
        view.kind = StateValue::Kind::String;
        view.text = std::string_view(b + value + 4, next - value - 4);
        view.number = 0;
    } else {
        view.kind = StateValue::Kind::Long;
        view.text = {};
        view.number = loadU32(b + value);
    }
}

/* Negative, zero or positive as key a stands before, at or after key b.
** Class keys are a few letters and mostly differ in the first: a byte loop
** answers before a library compare would have started. */
inline int compareKeys(std::string_view aClass, std::uint32_t aKey, std::string_view bClass, std::uint32_t bKey)
{
    size_t n = std::min(aClass.size(), bClass.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(aClass[i]), y = static_cast<unsigned char>(bClass[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (aClass.size() != bClass.size())
        return aClass.size() < bClass.size() ? -1 : 1;
    return aKey < bKey ? -1 : aKey > bKey ? 1 : 0;
}

/* The length of the entry that encode() writes. */
size_t encodedSize(std::string_view classKey, StateValue::Kind kind, std::string_view text)
{
    return 1 + 4 + 4 + classKey.size() + 4 + (kind == StateValue::Kind::String ? text.size() : 0);
}

void encode(std::string &out, std::string_view classKey, std::uint32_t key, StateValue::Kind kind,
            std::string_view text, std::uint32_t number)
{
    out.push_back(char(kind == StateValue::Kind::String ? kKindText : kKindNumber));
    putU32(out, key);
    putU32(out, std::uint32_t(classKey.size()));
    out.append(classKey);
    if (kind == StateValue::Kind::String) {
        putU32(out, std::uint32_t(text.size()));
        out.append(text);
    } else {
        putU32(out, number);
    }
}

} // namespace

SavedState::const_iterator::const_iterator(std::string_view bytes, size_t at) noexcept
    : bytes_(bytes), at_(at), next_(at)
{
    if (at_ < bytes_.size())
        readView(bytes_, at_, view_, next_);
}

SavedState::const_iterator &SavedState::const_iterator::operator++() noexcept
{
    at_ = next_;
    if (at_ < bytes_.size())
        readView(bytes_, at_, view_, next_);
    return *this;
}

SavedState::SavedState(std::initializer_list<std::pair<StateKey, StateValue>> entries)
{
    for (const auto &[key, value] : entries)
        insert_or_assign(key, value);
}

std::optional<SavedState> SavedState::fromBytes(std::string bytes)
{
    SavedState state;
    StateView view, previous;
    size_t at = 0, next = 0;
    while (at < bytes.size()) {
        if (!decode(bytes, at, view, next))
            return std::nullopt;
        if (state.count_ > 0 && compareKeys(previous.classKey, previous.key, view.classKey, view.key) >= 0)
            return std::nullopt; /* out of order, or a key twice */
        previous = view;
        state.last_ = at;
        ++state.count_;
        at = next;
    }
    state.bytes_ = std::move(bytes);
    return state;
}

SavedState::Place SavedState::place(std::string_view classKey, std::uint32_t key) const noexcept
{
    if (count_ == 0)
        return {0, 0};
    const char *b = bytes_.data();
    std::uint32_t entryKey;
    std::string_view entryClass;
    /* After the last entry: where a save's values go, one after another. */
    size_t next = scanEntry(b, last_, entryKey, entryClass);
    int c = compareKeys(entryClass, entryKey, classKey, key);
    if (c < 0)
        return {bytes_.size(), 0};
    if (c == 0)
        return {last_, next - last_};
    for (size_t at = 0; at < last_; at = next) {
        next = scanEntry(b, at, entryKey, entryClass);
        c = compareKeys(entryClass, entryKey, classKey, key);
        if (c == 0)
            return {at, next - at};
        if (c > 0)
            return {at, 0};
    }
    return {last_, 0};
}

std::optional<StateView> SavedState::lookup(std::string_view classKey, std::uint32_t key) const noexcept
{
    Place p = place(classKey, key);
    if (p.length == 0)
        return std::nullopt;
    StateView view;
    size_t next;
    readView(bytes_, p.at, view, next);
    return view;
}

SavedState::const_iterator SavedState::find(std::string_view classKey, std::uint32_t key) const noexcept
{
    Place p = place(classKey, key);
    return p.length == 0 ? end() : const_iterator(bytes_, p.at);
}

StateValue SavedState::at(const StateKey &key) const
{
    std::optional<StateView> view = lookup(key.first, key.second);
    if (!view)
        throw std::out_of_range("saved state: no value under this key");
    return view->value();
}

bool SavedState::set(std::string_view classKey, std::uint32_t key, StateValue::Kind kind, std::string_view text,
                     std::uint32_t number)
{
    if (classKey.size() > kMaxLength || text.size() > kMaxLength)
        return false;
    Place p = place(classKey, key);
    /* A new last entry is written in place while the string has room for
    ** it.  Else it is made apart first: classKey or text may be a view of
    ** these very bytes, which growing the string frees. */
    if (p.at == bytes_.size() && bytes_.capacity() - bytes_.size() >= encodedSize(classKey, kind, text)) {
        encode(bytes_, classKey, key, kind, text, number);
        last_ = p.at;
        ++count_;
        return true;
    }
    std::string entry;
    encode(entry, classKey, key, kind, text, number);
    if (p.at == bytes_.size()) {
        bytes_.append(entry);
        last_ = p.at;
        ++count_;
    } else if (p.length == 0) {
        bytes_.insert(p.at, entry);
        ++count_;
        last_ += entry.size(); /* the new entry stands before the last one */
    } else {
        bytes_.replace(p.at, p.length, entry);
        if (p.at < last_)
            last_ = last_ + entry.size() - p.length;
    }
    return true;
}

bool SavedState::setText(std::string_view classKey, std::uint32_t key, std::string_view text)
{
    return set(classKey, key, StateValue::Kind::String, text, 0);
}

bool SavedState::setNumber(std::string_view classKey, std::uint32_t key, std::uint32_t number)
{
    return set(classKey, key, StateValue::Kind::Long, {}, number);
}

void SavedState::insert_or_assign(const StateKey &key, const StateValue &value)
{
    set(key.first, key.second, value.kind, value.text, value.number);
}

void SavedState::try_emplace(const StateKey &key, const StateValue &value)
{
    if (!contains(key))
        insert_or_assign(key, value);
}

size_t SavedState::erase(const StateKey &key)
{
    Place p = place(key.first, key.second);
    if (p.length == 0)
        return 0;
    bytes_.erase(p.at, p.length);
    --count_;
    if (p.at < last_) {
        last_ -= p.length;
    } else { /* the last entry went: find the one before it */
        last_ = 0;
        for (auto it = begin(); it != end(); ++it)
            last_ = it.at_;
    }
    return 1;
}

} // namespace store
