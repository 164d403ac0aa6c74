// The host's last-used question set, which both front ends start from when
// no set is chosen: the element that the path of config\last-section
// (HostRegistry::getLastSection) leads to from the root folder, as the host
// program itself finds it.  What each front end then does without one is
// its own: the window analyses with no set chosen, orvtamo-report --scope set
// says why it has none.
#pragma once

#include <cstdint>
#include <string>

#include "app/registry.h"
#include "db/sqliteplus.h"

namespace app {

// A question set named by its element path ("Folder/Set").
struct SetAtPath {
    std::string path;  // empty: no path named
    int32_t eid = -1;  // the element at the path from the root folder; below 0: none there
};

// The element `path` leads to from the root folder (`eid` below 0 when it
// leads nowhere), as the window's path box and --set name a set.
SetAtPath resolveSetPath(std::string path, const sqliteplus::StatementPtr& db);

// The host's last-used set: resolveSetPath of the registry's path.
SetAtPath lastUsedSet(const HostRegistry& registry, const sqliteplus::StatementPtr& db);

}  // namespace app
