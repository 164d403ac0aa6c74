// SqliteConnection: opening a host database read-only, whatever its format,
// and giving the connection the SQLite 2 behaviour the statements rely on.
// An SQLite 2 file is read as the host last committed it: the file and its
// rollback journal are read as one still pair and a hot journal is rolled
// back in memory (db/sqlite2/snapshot.h); refresh.cpp makes that copy again
// when the file changes; openCopyOf gives another thread a copy of its own.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "db/import.h"
#include "db/open_file.h"
#include "db/sqlite2/snapshot.h"
#include "db/sqliteplus.h"

namespace sqliteplus {
namespace {

constexpr std::string_view kSqlite3Magic{"SQLite format 3\0", 16};
constexpr std::string_view kSqlite2Magic{"** This file contains an SQLite 2.1 database **"};

enum class FileKind { Sqlite2, Sqlite3 };

// Looks at the file before any engine touches it, so that a missing path is
// never turned into a new empty database and a foreign file gets a clear
// message.
FileKind classify(const std::string& path) {
    if (path.empty()) throw ConnectionException("Can't open : no database file was given");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw ConnectionException("Can't open " + path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw ConnectionException("Can't open " + path + ": it is a directory");
    if (!S_ISREG(st.st_mode))
        throw ConnectionException("Can't open " + path + ": it is not a regular file");
    // Without blocking: a FIFO put in the file's place since the stat must
    // not hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw ConnectionException("Can't open " + path + ": " + std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ConnectionException("Can't open " + path + ": it is not a regular file");
    }
    std::array<char, 64> head{};
    ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    std::string_view got(head.data(), n > 0 ? static_cast<size_t>(n) : 0);
    if (got.substr(0, kSqlite3Magic.size()) == kSqlite3Magic) return FileKind::Sqlite3;
    if (got.substr(0, kSqlite2Magic.size()) == kSqlite2Magic) return FileKind::Sqlite2;
    if (got.empty()) throw ConnectionException("Can't open " + path + ": the file is empty");
    throw ConnectionException("Can't open " + path + ": not an SQLite 2 or SQLite 3 database file");
}

// sum() as SQLite 2 computed it: the floating-point total of the non-NULL
// values, 0.0 over no rows (SQLite 3 gives an integer, or NULL).
void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* total = static_cast<double*>(sqlite3_aggregate_context(ctx, sizeof(double)));
    if (total && sqlite3_value_type(argv[0]) != SQLITE_NULL)
        *total += sqlite3_value_double(argv[0]);
}

void sumFinal(sqlite3_context* ctx) {
    auto* total = static_cast<double*>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_double(ctx, total ? *total : 0.0);
}

// The engine's memory statistics take a process-wide lock on every
// allocation and nothing here reads them.  They can be turned off only
// before the engine's first use in the process; later the call is refused
// and changes nothing.
void configureEngineOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// Also for an SQLite 3 host file, read as it is: a statement's
// double-quoted name is a name only, as on a copy (detail::configureCopy).
void prepareConnection(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    int rc = sqlite3_create_function_v2(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        nullptr, sumStep, sumFinal, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw ConnectionException(sqlite3_errmsg(db));
}

sqlite3* openSqlite3(const std::string& path) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // The header alone does not prove the file is readable: touch the schema.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw ConnectionException("Can't open " + path + ": " + msg);
    }
    return db;
}

// The page size of the main database of `db`.
int pageSizeOf(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int size = 4096;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        size = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return size;
}

int traceStatement(unsigned, void* ctx, void*, void* sql) {
    auto* observer = static_cast<std::function<void(std::string_view)>*>(ctx);
    const char* text = static_cast<const char*>(sql);
    if (*observer && text) (*observer)(text);
    return 0;
}

}  // namespace

SqliteConnection::SqliteConnection() = default;
SqliteConnection::SqliteConnection(ImportPlan plan) : plan_(std::move(plan)) {}
SqliteConnection::~SqliteConnection() { close(); }

namespace detail {

OpenedFile::~OpenedFile() {
    if (db) sqlite3_close_v2(db);
}

OpenedFile openFile(const std::string& path, const ImportPlan& plan, CopyMethod method) {
    configureEngineOnce();
    OpenedFile opened;
    if (classify(path) == FileKind::Sqlite3) {
        opened.db = openSqlite3(path);
        opened.hostIndexes = readSqlite3Indexes(opened.db);
    } else {
        sqlite2::Snapshot snapshot = sqlite2::readCommittedSnapshot(path);
        opened.followed = std::make_unique<FollowedFile>(FollowedFile{path, snapshot.files});
        opened.db =
            importCopyOf(std::move(snapshot.image), plan, opened.hostIndexes, opened.lists, method);
    }
    prepareConnection(opened.db);
    return opened;
}

}  // namespace detail

void SqliteConnection::open(const std::string& path, int /*mode*/) {
    close();
    adopt(detail::openFile(path, plan_));
}

// Takes the handle of a complete open; the statement observer follows it.
void SqliteConnection::adopt(detail::OpenedFile opened) {
    db_ = opened.db;
    opened.db = nullptr;
    followed_ = std::move(opened.followed);
    hostIndexes_ = std::move(opened.hostIndexes);
    lists_ = std::move(opened.lists);
    if (followed_) ++copiesMade_;
    if (observer_) sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, traceStatement, observer_.get());
}

void SqliteConnection::openCopyOf(const SqliteConnection& other) {
    if (!other.db_) throw ConnectionException("Can't copy the database: it is not open");
    configureEngineOnce();
    detail::OpenedFile copy;
    int rc = sqlite3_open_v2(
        ":memory:", &copy.db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX,
        nullptr);
    if (rc == SQLITE_OK) {
        // The copy holds the host's views as the import does.
        detail::configureCopy(copy.db);
        // An in-memory target takes pages of its source's size only.
        const std::string pageSize = "PRAGMA page_size=" + std::to_string(pageSizeOf(other.db_));
        rc = sqlite3_exec(copy.db, pageSize.c_str(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", other.db_, "main");
        if (!backup) {
            rc = sqlite3_errcode(copy.db);
        } else {
            sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup);
        }
    }
    if (rc != SQLITE_OK)
        throw ConnectionException("Can't copy the database: " +
                                  std::string(copy.db ? sqlite3_errmsg(copy.db) : "out of memory"));
    prepareConnection(copy.db);
    copy.hostIndexes = other.hostIndexes_;
    copy.lists = other.lists_;
    close();
    adopt(std::move(copy));
}

bool SqliteConnection::tryOpen(const std::string& path) {
    try {
        open(path, 0);
        return true;
    } catch (const SqliteException& e) {
        std::fprintf(stderr, "%s : %s\n", e.what(), e.message.c_str());
        return false;
    }
}

void SqliteConnection::close() {
    if (db_) {
        // Cursors still open keep the old handle alive until they finish.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    followed_.reset();
    hostIndexes_.clear();
    lists_.clear();
}

const KeyedLists* SqliteConnection::lists(std::string_view name) const {
    auto found = lists_.find(name);
    return found == lists_.end() ? nullptr : &found->second;
}

StatementPtr SqliteConnection::createStatement() { return std::make_shared<SqliteStatement>(this); }

void SqliteConnection::setStatementObserver(std::function<void(std::string_view)> observer) {
    if (observer) {
        observer_ = std::make_unique<std::function<void(std::string_view)>>(std::move(observer));
        if (db_) sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, traceStatement, observer_.get());
    } else {
        if (db_) sqlite3_trace_v2(db_, 0, nullptr, nullptr);
        observer_.reset();
    }
}

}  // namespace sqliteplus
