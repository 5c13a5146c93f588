// Profile entries in a home: the two profiles kept apart, values kept as
// bytes, deletion of keys and applications, and the name lists.
#include <gtest/gtest.h>

#include "test_home.h"

namespace {

using store::Profile;

// The span views the caller's characters without copying them, so the string must outlive the call
// that uses it; literals and the local `binary` do.
std::span<const std::uint8_t> bytes(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t *>(s.data()), s.size()};
}

TEST(Profiles, EntriesAreKeptPerProfileAsBytes)
{
    testhome::TempDir tmp;
    // The explicit length keeps the zero byte: built from the literal alone, the string would end
    // after "a" and the test would lose its point.
    const std::string binary("a\0b\xFF", 4);
    {
        // This home closes at the end of the block, so the reads below come from a second opening
        // and not from the first object's memory.
        store::HomeDatabase home = testhome::openHome(tmp.path());
        store::Profiles &p = home.profiles();
        ASSERT_TRUE(p.write(Profile::User, "App", "Bin", bytes(binary)));
        ASSERT_TRUE(p.write(Profile::User, "App", "Empty", bytes("")));
        ASSERT_TRUE(p.write(Profile::System, "App", "Bin", bytes("system")));
        ASSERT_TRUE(p.write(Profile::User, "Other", "K", bytes("1")));
        EXPECT_FALSE(p.write(Profile::User, "", "K", bytes("1")));
        EXPECT_FALSE(p.write(Profile::User, "App", "", bytes("1")));
    }
    store::HomeDatabase home = testhome::openHome(tmp.path());
    store::Profiles &p = home.profiles();
    auto user = p.query(Profile::User, "App", "Bin");
    ASSERT_TRUE(user && user->has_value());
    EXPECT_EQ(std::string((*user)->begin(), (*user)->end()), binary);
    auto system = p.query(Profile::System, "App", "Bin");
    ASSERT_TRUE(system && system->has_value());
    EXPECT_EQ(std::string((*system)->begin(), (*system)->end()), "system");
    // The outer result tells whether the query worked, the inner one whether the key exists: a
    // stored empty value gives size 0, a missing one gives no value.
    auto empty = p.size(Profile::User, "App", "Empty");
    ASSERT_TRUE(empty && empty->has_value());
    EXPECT_EQ(**empty, 0u);
    auto absent = p.size(Profile::System, "App", "Empty");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->has_value());

    // The exact lists also show that the two refused writes left no empty name behind.
    EXPECT_EQ(*p.applications(Profile::User), (std::vector<std::string>{"App", "Other"}));
    EXPECT_EQ(*p.keys(Profile::User, "App"), (std::vector<std::string>{"Bin", "Empty"}));

    ASSERT_TRUE(p.removeKey(Profile::User, "App", "Bin"));
    EXPECT_FALSE(p.query(Profile::User, "App", "Bin")->has_value());
    EXPECT_TRUE(p.query(Profile::System, "App", "Bin")->has_value());
    ASSERT_TRUE(p.removeApplication(Profile::User, "App"));
    EXPECT_EQ(*p.applications(Profile::User), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(*p.applications(Profile::System), (std::vector<std::string>{"App"}));
}

} // namespace
