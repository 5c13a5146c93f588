// An object's saved state in its byte form: key order whatever order the
// values are written in, replacement and removal anywhere (the end above
// all, where the offset of the last entry is kept), lookups at the edges of
// the key space, and refusal of damaged bytes as a home would hand them over.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/savedstate.h"

namespace {

using namespace std::string_literals;
using store::SavedState;
using store::StateKey;
using store::StateValue;

using Entry = std::pair<StateKey, StateValue>;
/* What a state should hold; std::string orders its bytes as unsigned, as
** the byte form does. */
using Model = std::map<StateKey, StateValue>;

std::string u32(std::uint32_t v)
{
    return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
}

/* One entry written by hand in the documented form. */
std::string textEntry(std::string_view classKey, std::uint32_t key, std::string_view text)
{
    return "\0"s + u32(key) + u32(std::uint32_t(classKey.size())) + std::string(classKey) +
           u32(std::uint32_t(text.size())) + std::string(text);
}

std::string numberEntry(std::string_view classKey, std::uint32_t key, std::uint32_t number)
{
    return "\1"s + u32(key) + u32(std::uint32_t(classKey.size())) + std::string(classKey) + u32(number);
}

std::string encoded(const Model &m)
{
    std::string out;
    for (const auto &[k, v] : m)
        out += v.kind == StateValue::Kind::String ? textEntry(k.first, k.second, v.text)
                                                  : numberEntry(k.first, k.second, v.number);
    return out;
}

void put(SavedState &s, const StateKey &k, const StateValue &v)
{
    bool done = v.kind == StateValue::Kind::String ? s.setText(k.first, k.second, v.text)
                                                   : s.setNumber(k.first, k.second, v.number);
    ASSERT_TRUE(done);
}

/* The state holds exactly the model: its bytes are the model's in the
** documented form, iteration and lookups agree, and the bytes read back as
** the same state. */
void expectHolds(const SavedState &s, const Model &m)
{
    EXPECT_EQ(s.bytes(), encoded(m));
    ASSERT_EQ(s.size(), m.size());
    EXPECT_EQ(s.empty(), m.empty());
    auto it = s.begin();
    for (const auto &[k, v] : m) {
        ASSERT_NE(it, s.end());
        EXPECT_EQ(it->classKey, k.first);
        EXPECT_EQ(it->key, k.second);
        EXPECT_EQ(it->value(), v);
        EXPECT_EQ(s.at(k), v);
        ++it;
    }
    EXPECT_EQ(it, s.end());
    std::optional<SavedState> back = SavedState::fromBytes(s.bytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_EQ(back->size(), s.size());
}

/* Writes at the end of (a copy of) the state: the last key again, a key
** just before it, and two new last keys.  A stale offset of the last entry
** puts one of them out of order or a key in twice. */
void expectEndKept(SavedState s, Model m)
{
    auto write = [&](const StateKey &k, const StateValue &v) {
        put(s, k, v);
        m[k] = v;
    };
    if (!m.empty()) {
        StateKey last = std::prev(m.end())->first;
        write(last, StateValue::ofString("again"));
        if (last.second > 0)
            write({last.first, last.second - 1}, StateValue::ofLong(77));
    }
    write({"\xFF\xFF\xFF\xFF"s, 9}, StateValue::ofString("after"));
    write({"\xFF\xFF\xFF\xFF"s, 10}, StateValue::ofLong(10));
    expectHolds(s, m);
}

void expectSound(const SavedState &s, const Model &m)
{
    expectHolds(s, m);
    expectEndKept(s, m);
}

/* Keys in their order: bytewise and unsigned in the class key (a prefix
** first, zero bytes and high bytes as any other), then by key number. */
const std::vector<Entry> kSorted = {
    {{"", 5}, StateValue::ofLong(1)},
    {{"A", 7}, StateValue::ofString("")},
    {{"A\0B"s, 1}, StateValue::ofString("z\0z"s)},
    {{"A\x01"s, 0}, StateValue::ofLong(0)},
    {{"Kivro", 0}, StateValue::ofString("zero")},
    {{"Kivro", 1}, StateValue::ofLong(0xFFFFFFFFu)},
    {{"Kivro", 256}, StateValue::ofString("\x80\xFF"s)}, // its bytes stand before those of 1
    {{"Kivro", 0xFFFFFFFFu}, StateValue::ofLong(3)},
    {{"KivroX", 0}, StateValue::ofString("x")},
    {{"\x7F"s, 1}, StateValue::ofLong(0x7F)},
    {{"\x80"s, 1}, StateValue::ofString("\xE4\x81"s)},
    {{"\xFF"s, 0}, StateValue::ofLong(0x80)},
};

Model modelOf(const std::vector<Entry> &entries)
{
    Model m;
    for (const auto &[k, v] : entries)
        m[k] = v;
    return m;
}

SavedState written(const std::vector<Entry> &entries)
{
    SavedState s;
    for (const auto &[k, v] : entries)
        put(s, k, v);
    return s;
}

TEST(SavedState, KeyOrderDoesNotDependOnTheOrderOfWriting)
{
    const Model m = modelOf(kSorted);
    std::vector<std::vector<Entry>> orders = {kSorted, {kSorted.rbegin(), kSorted.rend()}};
    std::vector<Entry> evensThenOdds;
    for (size_t start : {0u, 1u})
        for (size_t i = start; i < kSorted.size(); i += 2)
            evensThenOdds.push_back(kSorted[i]);
    orders.push_back(evensThenOdds);
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        orders.push_back(kSorted);
        std::shuffle(orders.back().begin(), orders.back().end(), random);
    }

    const SavedState inOrder = written(kSorted);
    expectSound(inOrder, m);
    for (const auto &order : orders) {
        SavedState s = written(order);
        EXPECT_EQ(s.bytes(), inOrder.bytes());
        expectSound(s, m);
    }
}

TEST(SavedState, LookupFindsOnlyTheExactKey)
{
    const SavedState s = written(kSorted);
    for (const auto &[k, v] : kSorted) {
        std::optional<store::StateView> found = s.lookup(k.first, k.second);
        ASSERT_TRUE(found) << k.second;
        EXPECT_EQ(found->classKey, k.first);
        EXPECT_EQ(found->key, k.second);
        EXPECT_EQ(found->value(), v);
        ASSERT_NE(s.find(k), s.end());
        EXPECT_EQ(s.find(k)->value(), v);
    }

    const std::vector<StateKey> absent = {
        {"Kivr", 0},        {"KivroX", 1},  {"KivroXY", 0}, {"kivro", 0},    {"Kivro\0"s, 0},
        {"Kivro", 2},       {"Kivro", 255}, {"Kivro", 257}, {"Kivro", 0xFFFFFFFEu},
        {"", 0},            {"", 0xFFFFFFFFu}, {"A", 6},    {"A\0"s, 1},     {"A\0B"s, 0},
        {"\x7F"s, 0},       {"\x80"s, 0},   {"\xFF"s, 1},   {"\xFF\xFF"s, 0}, {"\x80\0"s, 1},
    };
    for (const SavedState &in : {s, SavedState{}}) {
        for (const StateKey &k : absent) {
            EXPECT_FALSE(in.lookup(k.first, k.second)) << k.second;
            EXPECT_EQ(in.find(k), in.end());
            EXPECT_FALSE(in.contains(k));
            EXPECT_THROW(in.at(k), std::out_of_range);
        }
    }
}

/* Five values, texts and numbers by turns.  Zero bytes read as a whole
** entry (of the least key) from any offset, so a stale offset of the last
** entry that points into them makes writes go astray where it shows. */
const std::vector<Entry> kFive = {
    {{"Kivro", 1}, StateValue::ofString("Letters")},
    {{"Kivro", 2}, StateValue::ofLong(0x80000010u)},
    {{"Kivro", 3}, StateValue::ofString(std::string(40, '\0'))},
    {{"KivroX", 0}, StateValue::ofLong(5)},
    {{"WPObject", 1}, StateValue::ofString(std::string(64, '\0'))},
};

TEST(SavedState, ReplacingAValueKeepsTheOthersAndTheForm)
{
    const std::vector<StateValue> values = {
        StateValue::ofString(std::string(300, 'L')), // longer
        StateValue::ofString(""),                    // shorter
        StateValue::ofLong(9),                       // a number for a text, or for a number
        StateValue::ofString("\0\x80"s),             // a text for a number
    };
    for (size_t at = 0; at < kFive.size(); ++at) {
        for (const StateValue &v : values) {
            SCOPED_TRACE(testing::Message() << "entry " << at << ", new text '" << v.text << "'");
            SavedState s = written(kFive);
            Model m = modelOf(kFive);
            put(s, kFive[at].first, v);
            m[kFive[at].first] = v;
            expectSound(s, m);
            // And again, back to a value of the other length.
            put(s, kFive[at].first, kFive[at].second);
            expectSound(s, modelOf(kFive));
        }
    }
}

// A state handed on by moving (as waking an object does) leaves an empty
// one behind that takes new values like a fresh one.
TEST(SavedState, AStateMovedFromIsEmptyAndUsable)
{
    SavedState from = written(kFive);
    SavedState to = std::move(from);
    expectSound(to, modelOf(kFive));
    EXPECT_TRUE(from.empty());
    EXPECT_FALSE(from.lookup(kFive.back().first.first, kFive.back().first.second));
    put(from, kFive[0].first, kFive[0].second);
    expectSound(from, modelOf({kFive[0]}));

    SavedState assigned = written({kFive[1]});
    assigned = std::move(to);
    expectSound(assigned, modelOf(kFive));
    EXPECT_TRUE(to.empty());
}

TEST(SavedState, EraseAnywhereThenWritesStayInOrder)
{
    for (size_t at = 0; at < kFive.size(); ++at) {
        SCOPED_TRACE(testing::Message() << "entry " << at);
        SavedState s = written(kFive);
        Model m = modelOf(kFive);
        EXPECT_EQ(s.erase(kFive[at].first), 1u);
        m.erase(kFive[at].first);
        expectSound(s, m);
        EXPECT_EQ(s.erase(kFive[at].first), 0u);
        expectHolds(s, m);
        // The key comes back in its place.
        put(s, kFive[at].first, kFive[at].second);
        expectSound(s, modelOf(kFive));
    }

    // Down to nothing from the back, from the front and from the middle:
    // each step either erases the last entry or moves it.
    const std::vector<std::vector<size_t>> sequences = {{4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}, {2, 1, 3, 4, 0}};
    for (const auto &sequence : sequences) {
        SavedState s = written(kFive);
        Model m = modelOf(kFive);
        for (size_t at : sequence) {
            SCOPED_TRACE(testing::Message() << "erasing entry " << at);
            EXPECT_EQ(s.erase(kFive[at].first), 1u);
            m.erase(kFive[at].first);
            expectSound(s, m);
        }
        EXPECT_TRUE(s.empty());
        EXPECT_TRUE(s.bytes().empty());
    }

    SavedState s = written(kFive);
    EXPECT_EQ(s.erase({"Kivro", 4}), 0u);
    EXPECT_EQ(s.erase({"Kivr", 1}), 0u);
    expectHolds(s, modelOf(kFive));
}

TEST(SavedState, InitializerListLetsTheLaterEntryOfAKeyWin)
{
    SavedState s{
        {{"Kivro", 2}, StateValue::ofLong(1)},
        {{"A", 1}, StateValue::ofString("a")},
        {{"Kivro", 2}, StateValue::ofString("later")},
        {{"A", 1}, StateValue::ofLong(4)},
        {{"Kivro", 1}, StateValue::ofLong(0)},
    };
    expectSound(s, {{{"A", 1}, StateValue::ofLong(4)},
                    {{"Kivro", 1}, StateValue::ofLong(0)},
                    {{"Kivro", 2}, StateValue::ofString("later")}});

    s.try_emplace({"A", 1}, StateValue::ofString("kept out"));
    s.try_emplace({"A", 0}, StateValue::ofString("new"));
    s.insert_or_assign({"Kivro", 1}, StateValue::ofString("replaced"));
    expectSound(s, {{{"A", 0}, StateValue::ofString("new")},
                    {{"A", 1}, StateValue::ofLong(4)},
                    {{"Kivro", 1}, StateValue::ofString("replaced")},
                    {{"Kivro", 2}, StateValue::ofString("later")}});
}

/* A caller may copy a value from the state into the state itself; the views
** it passes point into the bytes that the write makes grow. */
TEST(SavedState, AValueCopiedFromTheStateIntoItselfSurvivesItsGrowth)
{
    for (size_t length : {1u, 8u, 20u, 100u, 2000u}) {
        const std::string classKey(length, 'K');
        const std::string text(length, 't');
        SavedState s;
        ASSERT_TRUE(s.setText(classKey, 0, text));
        for (std::uint32_t k = 1; k < 300; ++k) {
            store::StateView first = *s.lookup(classKey, 0);
            ASSERT_TRUE(k % 2 ? s.setText(first.classKey, k, first.text) : s.setNumber(first.classKey, k, k));
        }
        ASSERT_EQ(s.size(), 300u);
        for (const store::StateView &v : s) {
            ASSERT_EQ(v.classKey, classKey) << "length " << length << ", key " << v.key;
            if (v.isText()) {
                ASSERT_EQ(v.text, text) << "length " << length << ", key " << v.key;
            }
        }
        EXPECT_TRUE(SavedState::fromBytes(s.bytes()));
    }
}

TEST(SavedState, FromBytesAcceptsTheFormAndOnlyTheForm)
{
    const std::string e1 = textEntry("Kivro", 1, "Letters");
    const std::string e2 = numberEntry("Kivro", 2, 0x80000010u);
    const std::string e3 = textEntry("KivroX", 0, "\0\xFF"s);
    const std::string valid = e1 + e2 + e3;
    const Model m = {{{"Kivro", 1}, StateValue::ofString("Letters")},
                     {{"Kivro", 2}, StateValue::ofLong(0x80000010u)},
                     {{"KivroX", 0}, StateValue::ofString("\0\xFF"s)}};

    std::optional<SavedState> whole = SavedState::fromBytes(valid);
    ASSERT_TRUE(whole);
    expectSound(*whole, m);
    std::optional<SavedState> none = SavedState::fromBytes("");
    ASSERT_TRUE(none);
    expectSound(*none, {});

    // Cut anywhere: whole entries are a shorter state, anything else refused.
    for (size_t n = 1; n < valid.size(); ++n) {
        std::optional<SavedState> cut = SavedState::fromBytes(valid.substr(0, n));
        if (n == e1.size() || n == e1.size() + e2.size()) {
            ASSERT_TRUE(cut) << n;
            expectSound(*cut, Model(m.begin(), std::next(m.begin(), n == e1.size() ? 1 : 2)));
        } else {
            EXPECT_FALSE(cut) << "cut at " << n;
        }
    }

    auto with = [&](size_t at, std::string_view bytes) { return std::string(valid).replace(at, bytes.size(), bytes); };
    const size_t at2 = e1.size(), at3 = e1.size() + e2.size();
    const size_t textLength3 = valid.size() - 2 - 4;
    const std::vector<std::pair<const char *, std::string>> refused = {
        {"kind 2", with(at2, "\2")},
        {"kind 0x80", with(at2, "\x80")},
        {"kind 0xFF", with(at2, "\xFF")},
        {"kind 2 on a text", with(at3, "\2")},
        {"a text read as a number", with(0, "\1")},
        {"a number read as a text", with(at2, "\0"s)},
        {"class key length past the end", with(5, u32(std::uint32_t(valid.size())))},
        {"class key length 0xFFFFFFFF", with(5, u32(0xFFFFFFFFu))},
        {"last class key one past the end", with(at3 + 5, u32(std::uint32_t(valid.size() - at3 - 9 + 1)))},
        {"text length one past the end", with(textLength3, u32(3))},
        {"text length 0x80000000", with(textLength3, u32(0x80000000u))},
        {"text length 0xFFFFFFFF", with(textLength3, u32(0xFFFFFFFFu))},
        {"a kind byte alone at the end", valid + "\1"},
        {"a zero byte at the end", valid + "\0"s},
        {"first two swapped", e2 + e1 + e3},
        {"last two swapped", e1 + e3 + e2},
        {"a longer class key first", e3 + e1 + e2},
        {"first twice", e1 + e1 + e2 + e3},
        {"middle twice", e1 + e2 + e2 + e3},
        {"last twice", e1 + e2 + e3 + e3},
        {"a key twice, other kind", e1 + numberEntry("Kivro", 1, 5) + e2 + e3},
        {"key numbers down (256, 1)", numberEntry("Kivro", 256, 0) + numberEntry("Kivro", 1, 0)},
        {"a high byte before a low one", numberEntry("\x80", 0, 0) + numberEntry("A", 0, 0)},
        {"an empty class key last", numberEntry("A", 0, 0) + numberEntry("", 0, 0)},
    };
    for (const auto &[what, bytes] : refused)
        EXPECT_FALSE(SavedState::fromBytes(bytes)) << what;

    // The same pairs in their order are accepted.
    const StateValue zero = StateValue::ofLong(0);
    const std::vector<std::pair<std::string, Model>> accepted = {
        {numberEntry("Kivro", 1, 0) + numberEntry("Kivro", 256, 0), {{{"Kivro", 1}, zero}, {{"Kivro", 256}, zero}}},
        {numberEntry("A", 0, 0) + numberEntry("\x80", 0, 0), {{{"A", 0}, zero}, {{"\x80", 0}, zero}}},
        {numberEntry("", 0, 0) + numberEntry("A", 0, 0), {{{"", 0}, zero}, {{"A", 0}, zero}}},
    };
    for (const auto &[bytes, holds] : accepted) {
        std::optional<SavedState> s = SavedState::fromBytes(bytes);
        ASSERT_TRUE(s);
        expectSound(*s, holds);
    }
}

} // namespace
