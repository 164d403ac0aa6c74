// SQLite 2.8's grouped order, fact by fact: the key and hash of a value (the
// engine's own figures, then numbers written other ways and texts that only
// look like numbers), and the order of a scan's groups (the hash's list,
// doubled at the ninth key; the sort over it reversed).
#include "db/group_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sqliteplus::sqlite2order;

std::string hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

struct KeyCase {
    std::optional<std::string> value;
    const char* keyHex;  // the whole key, its final NUL included
    uint32_t hash;
};

struct OrderCase {
    const char* what;
    std::vector<std::string> scanned;   // group values, in the order the scan meets them
    std::vector<int64_t> counts;        // of the same groups
    std::vector<std::string> listed;    // the hash's element list, front first
    std::vector<std::string> returned;  // the statement's rows
};

TEST(Sqlite2GroupOrder, KeysHashesAndOrders) {
    const KeyCase keys[] = {
        {"101", "62304732586200", 26293533},
        {"102", "62304732586300", 26293524},
        {"115", "62304732587000", 26293663},
        {"940", "623047326b6900", 26294717},
        {"1000", "623047326c6500", 26294294},
        {"7", "623047316400", 3453384},
        {"0", "623030305700", 3424301},
        {"2.5", "62304731595700", 26292762},
        {"abc", "6361626300", 455379},
        {"ペン", "63e3839ae383b300", 227972554},
        {std::nullopt, "6100", 873},
        // the same numbers written otherwise share their keys
        {"+7", "623047316400", 3453384},
        {"7.0", "623047316400", 3453384},
        {"1E3", "623047326c6500", 26294294},
        {"-0", "623030305700", 3424301},
        // negative and out-of-range numbers
        {"-7", "622d467e5000", 3502471},
        {"-2.5e-3", "622d47314c6d657a5341464e3200", 1559425335},
        {"1e999", "62307e7e7e7e7e7e7e7e7e7e7e7e00", 575808850},
        // texts that are not numbers
        {"5.", "63352e00", 53648},
        {" 3", "63203300", 54320},
        {"", "6300", 891},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.value.value_or("NULL"));
        const std::string key = groupKey(c.value);
        EXPECT_EQ(hex(key), c.keyHex);
        EXPECT_EQ(keyHash(key), c.hash);
    }

    const OrderCase orders[] = {
        {"twelve sets of one question each, without an index",
         {"110", "103", "107", "101", "115", "104", "112", "109", "102", "111", "106", "108"},
         std::vector<int64_t>(12, 1),
         {"108", "106", "111", "102", "110", "103", "107", "115", "101", "109", "104", "112"},
         {"112", "104", "109", "101", "115", "107", "103", "110", "102", "111", "106", "108"}},
        {"unequal counts keep the reversed list among equals",
         {"110", "103", "107", "101"},
         {2, 1, 2, 1},
         {"101", "107", "103", "110"},
         {"110", "107", "103", "101"}},
        {"a NULL and a text group take their places in the list",
         {"", "201", "abc", "205"},  // "" stands for NULL here
         {1, 1, 1, 1},
         {"abc", "201", "205", ""},
         {"", "205", "201", "abc"}},
    };
    for (const OrderCase& c : orders) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> keyList;
        for (const auto& v : c.scanned)
            keyList.push_back(groupKey(v.empty() ? std::nullopt : std::optional(v)));
        std::vector<std::string> listed;
        std::vector<int64_t> listedCounts;
        for (std::size_t i : hashListOrder(keyList)) {
            listed.push_back(c.scanned[i]);
            listedCounts.push_back(c.counts[i]);
        }
        EXPECT_EQ(listed, c.listed);
        std::vector<std::string> returned;
        for (std::size_t i : sortedByCount(listedCounts)) returned.push_back(listed[i]);
        EXPECT_EQ(returned, c.returned);
    }
}

}  // namespace
