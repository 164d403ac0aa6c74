// The host program's users: their ids in the order the database returns
// them, and each one's display name (empty when unknown).
#include "db/query.h"
#include "model/model.h"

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

}  // namespace model
