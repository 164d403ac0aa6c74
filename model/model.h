// The study database model: elements and folders, question sets, study logs
// and users, read through the query helpers.  No operation here lets a
// database failure escape: each answers its own fallback (-1, 0, false, an
// empty text or list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/sqliteplus.h"
#include "model/schema.h"

namespace model {

using sqliteplus::StatementPtr;

// One lazily loaded, cached column value of one row.  The owning record
// passes its database handle and row key (an eid or an lid) in; the cache is
// filled by the first load attempt, successful or not, and never refreshed.
template <typename T>
class ColumnAttribute {
  public:
    explicit ColumnAttribute(const char* column) : column_(column) {}
    ColumnAttribute(const ColumnAttribute& other)
        : cache_(other.cache_ ? std::make_unique<T>(*other.cache_) : nullptr),
          column_(other.column_) {}
    ColumnAttribute& operator=(const ColumnAttribute& other) {
        if (this != &other) {
            cache_ = other.cache_ ? std::make_unique<T>(*other.cache_) : nullptr;
            column_ = other.column_;
        }
        return *this;
    }

    virtual bool store(const StatementPtr& db, int32_t key) = 0;
    virtual bool load(const StatementPtr& db, int32_t key) = 0;

    bool ensureLoaded(const StatementPtr& db, int32_t key) { return cache_ ? true : load(db, key); }
    const T& get(const StatementPtr& db, int32_t key) {
        if (!cache_) load(db, key);
        return *cache_;
    }
    bool isLoaded() const { return cache_ != nullptr; }
    const char* column() const { return column_; }

  protected:
    ~ColumnAttribute() = default;  // owners destroy the concrete kinds
    std::unique_ptr<T> cache_;
    const char* column_;
};

class ElementInfoTextColumn final : public ColumnAttribute<std::string> {
  public:
    using ColumnAttribute::ColumnAttribute;
    bool store(const StatementPtr& db, int32_t eid) override;
    bool load(const StatementPtr& db, int32_t eid) override;
};

class ElementInfoIntColumn final : public ColumnAttribute<int32_t> {
  public:
    using ColumnAttribute::ColumnAttribute;
    bool store(const StatementPtr& db, int32_t eid) override;
    bool load(const StatementPtr& db, int32_t eid) override;
};

class ElementLogIntColumn final : public ColumnAttribute<int32_t> {
  public:
    using ColumnAttribute::ColumnAttribute;
    bool store(const StatementPtr& db, int32_t lid) override;
    bool load(const StatementPtr& db, int32_t lid) override;
};

struct ElementInfo {
    ElementInfo(int32_t eid, StatementPtr db);

    StatementPtr handle;
    int32_t eid;
    ElementInfoTextColumn author{schema::element_info::kAuthor};
    ElementInfoTextColumn writer{schema::element_info::kWriter};
    ElementInfoTextColumn description{schema::element_info::kDescription};
    ElementInfoIntColumn ctime{schema::element_info::kCtime};
    ElementInfoIntColumn utime{schema::element_info::kUtime};
};

// The handle of one question set.
struct Section {
    Section(StatementPtr db, int32_t sid);

    StatementPtr handle;
    int32_t sid;
    ElementInfo info;
};

struct ElementLog {
    ElementLog(int32_t lid, StatementPtr db);

    // The number of distinct questions recorded for the log in
    // looped_questions; 0 when the statement fails.
    int32_t loopedQuestionCount();

    StatementPtr handle;
    int32_t lid;
    ElementLogIntColumn FirstReplyDate{schema::element_log::kFirstReplyDate};
    ElementLogIntColumn nRun{schema::element_log::kNRun};
    ElementLogIntColumn TotalReplySec{schema::element_log::kTotalReplySec};
    ElementLogIntColumn TotalStrokes{schema::element_log::kTotalStrokes};
    ElementLogIntColumn nAccomplish{schema::element_log::kNAccomplish};
};

// Elements and folders.
int32_t getElementType(const StatementPtr& db, int32_t eid);  // -1 when unknown
// Whether `eid` is a question set (not a folder, not unknown).
bool isQuestionSet(const StatementPtr& db, int32_t eid);
int32_t findElementInFolder(const StatementPtr& db, int32_t fid, const std::string& name);
int32_t resolveElementPath(const StatementPtr& db, int32_t fid, const std::string& path);
// The path from the root folder; true when the walk reached the root.  A
// folder chain that comes back to an element already visited answers false.
bool getElementPath(const StatementPtr& db, int32_t eid, std::string& out);
// The paths of many elements, each as getElementPath gives it, from
// element_info and folder read once (two statements) instead of two
// statements per level of each walk (but for an id that stands in several
// rows, asked as getElementPath asks it).  For a database left as it is
// while in use.
class ElementPaths {
  public:
    explicit ElementPaths(const StatementPtr& db);
    // As getElementPath(db, eid, out).
    bool get(int32_t eid, std::string& out) const;

  private:
    StatementPtr db_;    // asked element by element where the tables were not read
    bool read_ = false;  // whether they were
    std::unordered_map<int64_t, std::string> names_;  // by eid: its name
    std::unordered_map<int64_t, int32_t> parents_;    // by eid: its folder's fid
    // The eids of several rows of element_info, and of folder: asked.
    std::unordered_set<int64_t> namesTwice_;
    std::unordered_set<int64_t> parentsTwice_;
};
Section openSection(const StatementPtr& db, int32_t sid);

// Every question set, by ascending id, with its path from the root folder
// (empty when the walk does not reach the root).
struct QuestionSetEntry {
    int32_t eid;
    std::string path;
};
std::vector<QuestionSetEntry> listQuestionSets(const StatementPtr& db);

// Study logs.
int32_t findLog(const StatementPtr& db, int32_t uid, int32_t eid, int32_t mid);  // -1: none
ElementLog openElementLog(const StatementPtr& db, int32_t lid);

// Users, in the order the database returns them.
std::vector<int32_t> listUserIds(const StatementPtr& db);
std::string getUserName(const StatementPtr& db, int32_t uid);

struct User {
    int32_t uid;
    std::string name;
};
std::vector<User> listUsers(const StatementPtr& db);

// Choosing a user by name, case ignored as text_case.h says; the index into
// `users`, nothing when no name fits.  By prefix: the first user, in list
// order, whose name begins with `name` (how the host's current user name,
// from its registry, preselects a user).  By name: the first user whose
// whole name is `name`, else the first by prefix (a name given by hand, so
// that "suzuki" picks "suzuki" over an earlier "Suzuki Zero").
std::optional<std::size_t> findUserByPrefix(const std::vector<User>& users, std::string_view name);
std::optional<std::size_t> findUserByName(const std::vector<User>& users, std::string_view name);

// Whether the database holds at least one of the host's tables (a database
// with none is another program's; one that lacks only some is still the
// host's, and the analysis says what is missing).
bool hasAnyHostTable(const StatementPtr& db);

}  // namespace model
