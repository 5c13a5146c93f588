// fuzz_state.cpp: saved states read from fuzzed bytes, as the home hands a
// damaged or crafted object row to the shell.  Bytes that are accepted must
// be the form itself: each entry is found again by its key, the entries
// written anew into an empty state give the same bytes, and the state stays
// in the form when values are set and erased around its first, middle and
// last entries (the last is where the state keeps an offset).
//
// Inputs: the bytes of a state.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "store/savedstate.h"

namespace {

using store::SavedState;
using store::StateKey;
using store::StateValue;
using store::StateView;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

/* The state reads back from its bytes as itself, n entries long. */
void checkSound(const SavedState &s, size_t n)
{
    std::optional<SavedState> back = SavedState::fromBytes(s.bytes());
    check(back && *back == s && back->size() == n && s.size() == n);
    size_t seen = 0;
    for (auto it = s.begin(); it != s.end(); ++it)
        ++seen;
    check(seen == n);
}

void put(SavedState &s, std::string_view classKey, std::uint32_t key, const StateValue &v)
{
    check(v.kind == StateValue::Kind::String ? s.setText(classKey, key, v.text)
                                             : s.setNumber(classKey, key, v.number));
}

/* Sets key to value in a copy of the state, checks it and takes it out
** again: the copy is then the state once more unless the key was there. */
void setAndErase(const SavedState &state, const StateKey &key, const StateValue &value)
{
    SavedState s = state;
    bool was = s.contains(key);
    size_t n = s.size() + (was ? 0 : 1);
    put(s, key.first, key.second, value);
    checkSound(s, n);
    check(s.at(key) == value);
    check(s.erase(key) == 1);
    checkSound(s, n - 1);
    check(s.erase(key) == 0);
    if (!was)
        check(s == state);
}

void aroundEntry(const SavedState &state, const StateView &entry)
{
    const StateKey key{std::string(entry.classKey), entry.key};
    const StateValue value = entry.value();

    // Erased and written back: the same bytes.
    SavedState s = state;
    check(s.erase(key) == 1);
    checkSound(s, state.size() - 1);
    check(!s.contains(key));
    put(s, key.first, key.second, value);
    check(s == state);

    // Replaced by a value of the other kind, and by a longer text.
    setAndErase(state, key, value.kind == StateValue::Kind::String ? StateValue::ofLong(entry.key)
                                                                   : StateValue::ofString(key.first));
    setAndErase(state, key, StateValue::ofString(std::string(value.text) + "+" + key.first));

    // Keys beside it: the key numbers on either side, and a class key just
    // after its own.
    if (entry.key != 0xFFFFFFFFu)
        setAndErase(state, {key.first, entry.key + 1}, StateValue::ofLong(1));
    if (entry.key != 0)
        setAndErase(state, {key.first, entry.key - 1}, StateValue::ofString("before"));
    setAndErase(state, {key.first + '\0', 0}, StateValue::ofString(""));

    // A value copied from the state into itself, the views pointing into
    // the bytes that the write makes grow.
    if (entry.key != 0xFFFFFFFFu) {
        const StateKey next{key.first, entry.key + 1};
        s = state;
        size_t n = s.size() + (s.contains(next) ? 0 : 1);
        StateView own = *s.find(key);
        check(own.isText() ? s.setText(own.classKey, next.second, own.text)
                           : s.setNumber(own.classKey, next.second, own.number));
        checkSound(s, n);
        check(s.at(next) == value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    std::optional<SavedState> state = SavedState::fromBytes(bytes);
    if (!state)
        return 0;
    check(state->bytes() == bytes);
    check(state->empty() == bytes.empty());

    // Every entry found by its key, and written anew in order: the same bytes.
    SavedState again;
    std::vector<StateView> entries;
    for (const StateView &v : *state) {
        std::optional<StateView> found = state->lookup(v.classKey, v.key);
        check(found && found->classKey == v.classKey && found->key == v.key && found->value() == v.value());
        check(state->find(StateKey{std::string(v.classKey), v.key}) != state->end());
        put(again, v.classKey, v.key, v.value());
        entries.push_back(v);
    }
    check(entries.size() == state->size() && again == *state && again.size() == state->size());

    // And written in the reverse order: the form does not depend on it.
    SavedState reversed;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        put(reversed, it->classKey, it->key, it->value());
    check(reversed == *state);

    if (!entries.empty()) {
        aroundEntry(*state, entries.front());
        aroundEntry(*state, entries[entries.size() / 2]);
        aroundEntry(*state, entries.back());
    }
    setAndErase(*state, {"\xFF\xFF", 0xFFFFFFFFu}, StateValue::ofString("last"));
    setAndErase(*state, {"", 0}, StateValue::ofLong(0));
    return 0;
}
