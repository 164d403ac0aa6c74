// Elements and folders: an element's kind, the lookup of a name inside a
// folder, the walk from a slash-separated path down to an element and the
// walk from an element up to the root folder, the element and question set
// records, and the list of every question set with its path.
//
// Each path segment costs one name lookup, and each level of the upward walk
// two statements (the parent's id, then its name); ElementPaths walks the
// same way over both tables read once, for many paths.  Names are compared as
// stored: no trimming, no case folding; a name holding "/" can be written
// by getElementPath but never reached by resolveElementPath.
//
// The upward walk follows the first folder row of each element.  The host
// never makes a folder its own ancestor, but a damaged file can; the walk
// remembers every id it has passed and stops with false when one comes back.
#include <unordered_set>

#include "db/query.h"
#include "model/model.h"

namespace model {

using sqliteplus::escapeSqlString;
using sqliteplus::getSqlInt;
using sqliteplus::getSqlString;
using sqliteplus::tryGetSqlInt;

namespace {

constexpr const char* kNameOfElement = "SELECT name FROM element_info WHERE eid = %d";
constexpr const char* kParentOfElement = "SELECT fid FROM folder WHERE eid = %d";

}  // namespace

int32_t getElementType(const StatementPtr& db, int32_t eid) {
    try {
        return getSqlInt(db, "SELECT type FROM element_info WHERE eid=%d", eid);
    } catch (...) {
        return -1;
    }
}

bool isQuestionSet(const StatementPtr& db, int32_t eid) {
    return getElementType(db, eid) == static_cast<int32_t>(schema::ElementKind::QuestionSet);
}

int32_t findElementInFolder(const StatementPtr& db, int32_t fid, const std::string& name) {
    try {
        return getSqlInt(db,
                         "SELECT eid FROM element_info WHERE name = '%s' AND eid in "
                         "(SELECT eid FROM folder WHERE fid = %d)",
                         escapeSqlString(name), fid);
    } catch (...) {
        return -1;
    }
}

int32_t resolveElementPath(const StatementPtr& db, int32_t fid, const std::string& path) {
    std::string rest = path;
    for (;;) {
        if (fid < 0) return -1;
        std::size_t slash = rest.find('/');
        if (slash == std::string::npos) return findElementInFolder(db, fid, rest);
        fid = findElementInFolder(db, fid, rest.substr(0, slash));
        rest.erase(0, slash + 1);
    }
}

namespace {

// The upward walk of a path, over `nameOf(eid, out)` (false: no name) and
// `parentOf(eid)` (-1: none), for getElementPath and ElementPaths alike.
template <typename NameOf, typename ParentOf>
bool WalkElementPath(int32_t eid, std::string& out, NameOf&& nameOf, ParentOf&& parentOf) {
    if (eid == schema::kRootFolder) {
        out.clear();
        return true;
    }
    if (!nameOf(eid, out)) return false;

    std::unordered_set<int32_t> visited{eid};
    for (int32_t current = eid;;) {
        int32_t parent = parentOf(current);
        if (parent == -1) return false;
        if (parent == schema::kRootFolder) return true;
        if (!visited.insert(parent).second) return false;  // the chain came back
        std::string name;
        if (!nameOf(parent, name)) return false;
        out = name + "/" + out;
        current = parent;
    }
}

}  // namespace

bool getElementPath(const StatementPtr& db, int32_t eid, std::string& out) {
    return WalkElementPath(
        eid, out,
        [&](int32_t id, std::string& name) { return getSqlString(db, name, kNameOfElement, id); },
        [&](int32_t id) { return tryGetSqlInt(db, kParentOfElement, id); });
}

ElementPaths::ElementPaths(const StatementPtr& db) : db_(db) {
    // An id that is not held as an integer (NULL, a text, a real) meets the
    // statements' `eid = N` by rules of its own: such tables are asked
    // element by element, as is a table that cannot be read.
    bool whole = true;
    auto read = [&](const char* sql, auto&& take) {
        if (!whole) return;
        const bool ran = sqliteplus::forEachRow(
            db, sql,
            [&](const sqliteplus::SqliteCursor& c) {
                const std::optional<int64_t> id = c.getInteger(0);
                if (!id) whole = false;
                if (whole) take(*id, c);
            },
            true);
        whole = whole && ran;
    };
    // An id of one row is that row.  Which of an id's rows the statement of
    // one element reads first hangs on the index it searches (an index
    // over the id and the name orders them by name), not on the order of
    // the table: an id of several rows is asked by that statement.
    read("SELECT eid, name FROM element_info", [&](int64_t id, const sqliteplus::SqliteCursor& c) {
        if (!names_.try_emplace(id, c.getString(1)).second) namesTwice_.insert(id);
    });
    read("SELECT eid, fid FROM folder", [&](int64_t id, const sqliteplus::SqliteCursor& c) {
        if (!parents_.try_emplace(id, c.getInt(1)).second) parentsTwice_.insert(id);
    });
    read_ = whole;
    if (!read_) {
        names_.clear();
        parents_.clear();
        namesTwice_.clear();
        parentsTwice_.clear();
    }
}

bool ElementPaths::get(int32_t eid, std::string& out) const {
    if (!read_) return getElementPath(db_, eid, out);
    return WalkElementPath(
        eid, out,
        [&](int32_t id, std::string& name) {
            if (!namesTwice_.empty() && namesTwice_.count(id))
                return getSqlString(db_, name, kNameOfElement, id);
            auto it = names_.find(id);
            if (it == names_.end()) return false;
            name = it->second;
            return true;
        },
        [&](int32_t id) {
            if (!parentsTwice_.empty() && parentsTwice_.count(id))
                return tryGetSqlInt(db_, kParentOfElement, id);
            auto it = parents_.find(id);
            return it == parents_.end() ? -1 : it->second;
        });
}

ElementInfo::ElementInfo(int32_t id, StatementPtr db) : handle(std::move(db)), eid(id) {}

Section::Section(StatementPtr db, int32_t id) : handle(db), sid(id), info(id, std::move(db)) {}

Section openSection(const StatementPtr& db, int32_t sid) { return Section(db, sid); }

std::vector<QuestionSetEntry> listQuestionSets(const StatementPtr& db) {
    std::vector<int32_t> ids;
    sqliteplus::getSqlIntList(db, ids, "SELECT eid FROM element_info WHERE type=%d ORDER BY eid",
                              static_cast<int32_t>(schema::ElementKind::QuestionSet));
    std::vector<QuestionSetEntry> sets;
    for (int32_t eid : ids) {
        std::string path;
        if (!getElementPath(db, eid, path)) path.clear();
        sets.push_back({eid, std::move(path)});
    }
    return sets;
}

}  // namespace model
