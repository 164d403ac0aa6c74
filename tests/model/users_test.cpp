// Users in the order the database keeps them, names as stored; names
// compared ignoring case by Unicode's folding; the choice of a user by a
// name given by hand (the whole name first) and by the host's current user
// name (the first that begins with it).
#include <gtest/gtest.h>

#include "host_db.h"
#include "model/model.h"
#include "model/text_case.h"

namespace {

struct UserCase {
    const char* fixture;
    std::vector<std::pair<int32_t, std::string>> users;
};

class Users : public testing::TestWithParam<UserCase> {};

TEST_P(Users, ListedInTableOrderWithTheirNames) {
    auto host = HostDb::fromFixture(GetParam().fixture);
    std::vector<int32_t> ids = model::listUserIds(host->db());
    std::vector<std::pair<int32_t, std::string>> users;
    for (int32_t uid : ids) users.emplace_back(uid, model::getUserName(host->db(), uid));
    EXPECT_EQ(users, GetParam().users);
    EXPECT_EQ(model::getUserName(host->db(), 99), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Users,
    testing::Values(
        // equal names both listed, an empty name, a Japanese name intact
        UserCase{"edge",
                 {{10, "Yamada"}, {11, "yamada hanako"}, {12, ""}, {13, "Yamada"}, {14, "鈴木"}}},
        UserCase{"basic", {{1, "山田太郎"}, {2, "suzuki"}, {3, "Suzuki Hanako"}}},
        UserCase{"empty", {}}),
    [](const testing::TestParamInfo<UserCase>& info) { return std::string(info.param.fixture); });

TEST(TextCase, FoldsAsUnicodesSimpleCaseFolding) {
    struct Case {
        char32_t c, folded;
    };
    const Case cases[] = {
        {U'A', U'a'},
        {U'z', U'z'},
        {U'@', U'@'},  // ASCII, and the neighbours of A-Z
        {U'[', U'['},
        {U'\u00C4', U'\u00E4'},  // Ä
        {U'\u00DF', U'\u00DF'},  // ß has only a full folding
        {U'\u1E9E', U'\u00DF'},  // capital ẞ
        {U'\u0100', U'\u0101'},
        {U'\u0101', U'\u0101'},  // alternating capital, small
        {U'\u0130', U'\u0130'},  // İ: Turkic folding only
        {U'\u03A3', U'\u03C3'},
        {U'\u03C2', U'\u03C3'},          // Σ and final ς fold to σ
        {U'\u0416', U'\u0436'},          // Cyrillic Ж
        {U'\u212A', U'k'},               // the Kelvin sign
        {U'\uFF21', U'\uFF41'},          // full-width Ａ
        {U'\u3042', U'\u3042'},          // あ has no case
        {U'\U00010400', U'\U00010428'},  // Deseret, beyond 16 bits
        {U'\U0001E900', U'\U0001E922'},  // Adlam, the table's last block
        {U'\U0010FFFF', U'\U0010FFFF'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model::foldCase(c.c), c.folded) << std::hex << uint32_t(c.c);
}

TEST(TextCase, ComparesUtf8CodePointByCodePoint) {
    struct Case {
        const char* text;
        const char* other;
        bool prefix, equal;
    };
    const Case cases[] = {
        {"Suzuki Hanako", "SUZUKI", true, false},
        {"suzuki", "SUZUKI", true, true},
        {"Ärzte", "äRZTE", true, true},
        {"ΣΟΦΊΑ", "σοφία", true, true},
        {"ΟΔΥΣΣΕΥς", "οδυσσευσ", true, true},   // final sigma
        {"\u212Aelvin", "kelvin", true, true},  // 3 bytes against 1
        {"Ⱥb", "ⱥB", true, true},               // 2 bytes against 3
        {"Hanako", "", true, false},
        {"", "", true, true},
        {"山田", "山田太郎", false, false},
        {"suzuki", "suzuki hanako", false, false},
        {"Strasse", "STRAẞE", false, false},  // no full folding: ẞ is not "ss"
        {"a\xff", "A\xff", true, true},       // a stray byte matches itself
        {"a\xfe", "A\xff", false, false},
        {"\xc3", "\xc3\xa4", false, false},  // a cut sequence is not the whole one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.other);
        EXPECT_EQ(model::startsWithIgnoringCase(c.text, c.other), c.prefix);
        EXPECT_EQ(model::equalsIgnoringCase(c.text, c.other), c.equal);
        EXPECT_EQ(model::equalsIgnoringCase(c.other, c.text), c.equal);
    }
}

TEST(Users, ChosenByNameOrByPrefix) {
    const std::vector<model::User> users = {
        {1, "Suzuki Zero"}, {2, "ärztin"}, {3, "suzuki"}, {4, "Ärztin Zwei"}, {5, "SUZUKI"}};
    struct Case {
        const char* name;
        std::optional<std::size_t> byName, byPrefix;
    };
    const Case cases[] = {
        {"suzuki", 2, 0},    // the whole name wins over an earlier longer one
        {"SUZUKI", 2, 0},    // ignoring case, the first whole name
        {"suzuki z", 0, 0},  // only a prefix: the first that begins with it
        {"ÄRZTIN", 1, 1},    // non-ASCII case
        {"ärztin z", 3, 3}, {"yamada", std::nullopt, std::nullopt},
        {"", 0, 0},  // every name begins with nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model::findUserByName(users, c.name), c.byName);
        EXPECT_EQ(model::findUserByPrefix(users, c.name), c.byPrefix);
    }
    EXPECT_EQ(model::findUserByName({}, "suzuki"), std::nullopt);
}

TEST(Users, ListedWithTheirIds) {
    auto host = HostDb::fromFixture("basic");
    const std::vector<model::User> users = model::listUsers(host->db());
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[2].uid, 3);
    EXPECT_EQ(users[2].name, "Suzuki Hanako");
}

TEST(HostTables, OneIsEnough) {
    EXPECT_TRUE(model::hasAnyHostTable(HostDb::fromFixture("basic")->db()));
    EXPECT_TRUE(
        model::hasAnyHostTable(HostDb::fromSql("CREATE TABLE User_Info (uid, name);")->db()));
    EXPECT_FALSE(model::hasAnyHostTable(HostDb::fromSql("CREATE TABLE users (uid, name);")->db()));
}

}  // namespace
