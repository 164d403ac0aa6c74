// Users in the order the database keeps them, names as stored.
#include <gtest/gtest.h>

#include "host_db.h"
#include "model/model.h"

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

}  // namespace
