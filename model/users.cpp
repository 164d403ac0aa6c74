// The host program's users: their ids in the order the database returns
// them, each one's display name (empty when unknown), and the choice of a
// user by name.
#include <unordered_map>

#include "db/query.h"
#include "model/model.h"
#include "model/text_case.h"

namespace model {

std::vector<int32_t> listUserIds(const StatementPtr& db) {
    std::vector<int32_t> ids;
    sqliteplus::queryIntList(db, ids, "SELECT uid FROM user_info");
    return ids;
}

std::string getUserName(const StatementPtr& db, int32_t uid) {
    std::string name;
    sqliteplus::getSqlString(db, name, "SELECT name FROM user_info WHERE uid=%d", uid);
    return name;
}

std::vector<User> listUsers(const StatementPtr& db) {
    // One statement for every user: a uid that stands twice takes the name
    // of its first row, as getUserName's statement would give it.  Where
    // that statement fails (a user_info without names), the ids and each
    // name apart, as before, so that the users are still listed.
    std::vector<User> users;
    std::unordered_map<int32_t, std::string> firstName;
    const bool read = sqliteplus::forEachRow(
        db, "SELECT uid, name FROM user_info",
        [&](const sqliteplus::SqliteCursor& c) {
            const int32_t uid = c.getInt(0);
            users.push_back({uid, firstName.try_emplace(uid, c.getString(1)).first->second});
        },
        true);
    if (read) return users;
    users.clear();
    for (int32_t uid : listUserIds(db)) users.push_back({uid, getUserName(db, uid)});
    return users;
}

std::optional<std::size_t> findUserByPrefix(const std::vector<User>& users, std::string_view name) {
    for (std::size_t i = 0; i < users.size(); ++i)
        if (startsWithIgnoringCase(users[i].name, name)) return i;
    return std::nullopt;
}

std::optional<std::size_t> findUserByName(const std::vector<User>& users, std::string_view name) {
    for (std::size_t i = 0; i < users.size(); ++i)
        if (equalsIgnoringCase(users[i].name, name)) return i;
    return findUserByPrefix(users, name);
}

}  // namespace model
