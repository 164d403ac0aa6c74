// The host's last-used question set (last_used_set.h).
#include "app/last_used_set.h"

#include <utility>

#include "model/model.h"
#include "model/schema.h"

namespace app {

// Looks the stored or given path up from the root folder; the path is moved into the result only
// after the lookup, which still reads it.
SetAtPath resolveSetPath(std::string path, const sqliteplus::StatementPtr& db) {
    SetAtPath set;
    set.eid = model::resolveElementPath(db, schema::kRootFolder, path);
    set.path = std::move(path);
    return set;
}

SetAtPath lastUsedSet(const HostRegistry& registry, const sqliteplus::StatementPtr& db) {
    return resolveSetPath(registry.getLastSection(), db);
}

}  // namespace app
