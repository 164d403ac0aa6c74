// The SQL of a small host database, row by row, for the tests that build one
// no golden file has (the calendar, history, questions, breakdown, overview
// and rest days tests): the host's tables as the host program creates them (tests/data/empty.sql),
// then each row in the order it is added, so that tables without a key keep that order.
// buildHostFile (host_file.h) writes it as an SQLite 2 file.
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/query.h"
#include "support/fixtures.h"

namespace testsupport {

class HostScript {
  public:
    HostScript() : sql_(readFile(dataPath("empty.sql"))) {}

    // The users the small databases share: alice (1) studies set 103 in
    // modes 3 (log 10) and 5 (log 11), bob (2) in mode 3 (log 20).
    static HostScript AliceAndBob() {
        HostScript db;
        db.user(1, "alice").user(2, "bob");
        db.log(10, 1, 103, 3).log(11, 1, 103, 5).log(20, 2, 103, 3);
        return db;
    }

    HostScript& user(int uid, const std::string& name) {
        return add(
            fmt::format("INSERT INTO user_info(uid,name) VALUES({},{});", uid, Quoted(name)));
    }
    // The study log `lid` of user `uid` in set `eid`, mode `mid`.
    HostScript& log(int lid, int uid, int eid, int mid) {
        return add(fmt::format("INSERT INTO log_id(lid,uid,eid,mid) VALUES({},{},{},{});", lid, uid,
                               eid, mid));
    }
    // Question `qid` in set `sid`.
    HostScript& inSet(int sid, int qid) {
        return add(fmt::format("INSERT INTO section(sid,qid) VALUES({},{});", sid, qid));
    }
    // The session `did` of log `lid`, from `start` to `end`.
    HostScript& session(int did, int lid, int64_t start, int64_t end) {
        return add(
            fmt::format("INSERT INTO daily_log(did,lid,StartTime,EndTime) VALUES({},{},{},{});",
                        did, lid, start, end));
    }
    // An answer row of session `did`: `seconds` spent on question `qid`,
    // answered `correct` and `incorrect` times.
    HostScript& answer(int did, int qid, int seconds, int correct, int incorrect) {
        return add(fmt::format(
            "INSERT INTO daily_question_log(did,qid,ReplySec,nc1,ni1) VALUES({},{},{},{},{});", did,
            qid, seconds, correct, incorrect));
    }
    // User `uid`'s memory of question `qid`: its level and the moments it
    // reached levels 1, 2, ... (the rest 0).
    HostScript& memory(int uid, int qid, int level, std::vector<int64_t> times) {
        times.resize(10, 0);
        return add(fmt::format("INSERT INTO memory_rate VALUES({},{},{},{});", uid, qid, level,
                               fmt::join(times, ",")));
    }
    // Any other statements, as written.
    HostScript& add(const std::string& statements) {
        sql_ += statements;
        sql_ += '\n';
        return *this;
    }

    const std::string& sql() const { return sql_; }

    // `text` as an SQL string literal.
    static std::string Quoted(const std::string& text) {
        return "'" + sqliteplus::escapeSqlString(text) + "'";
    }

  private:
    std::string sql_;
};

}  // namespace testsupport
