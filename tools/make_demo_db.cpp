// orvtamo-make-demo: writes a realistic host database and a Wine-style prefix
// naming it, so that the programs can be tried without the host program.
//
//   orvtamo-make-demo DIR [--now SECONDS] [--seed N]
//
// DIR/demo.db      the host's tables and indexes in an SQLite 2 file, as the
//                  host keeps them (written whole, then renamed over the name):
//                  three users, a folder tree with the smart-learning
//                  list, six question sets of a few hundred questions, six months
//                  of sessions in several modes ending in the hours before "now",
//                  element logs, looped questions and memory levels that climb.
// DIR/wine/user.reg  the host's registry key: database path, current user and
//                  last-used question set.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/sqlite2/writer.h"

namespace fs = std::filesystem;
namespace sqlite2 = sqliteplus::sqlite2;

namespace {

// The host's tables and indexes, as its own files have them.
const char* const kSchema[] = {
    "CREATE TABLE element_info (eid INTEGER PRIMARY KEY, type INTEGER, name VARCHAR(255), "
    "author VARCHAR(255),\n  writer VARCHAR(255), description TEXT, ctime INTEGER, utime INTEGER, "
    "flags INTEGER)",
    "CREATE TABLE folder (eid INTEGER, fid INTEGER, pos INTEGER)",
    "CREATE INDEX folder_fid ON folder(fid)",
    "CREATE INDEX folder_eid ON folder(eid)",
    "CREATE TABLE user_info (uid INTEGER PRIMARY KEY, name VARCHAR(64), ctime INTEGER)",
    "CREATE TABLE log_id (lid INTEGER PRIMARY KEY, uid INTEGER, eid INTEGER, mid INTEGER)",
    "CREATE INDEX log_id_uid ON log_id(uid, eid, mid)",
    "CREATE TABLE element_log (lid INTEGER, nAccomplish INTEGER, TotalStrokes INTEGER, "
    "TotalReplySec INTEGER,\n  nRun INTEGER, FirstReplyDate INTEGER, LastReplyDate INTEGER)",
    "CREATE INDEX element_log_lid ON element_log(lid)",
    "CREATE TABLE looped_questions (lid INTEGER, qid INTEGER)",
    "CREATE INDEX looped_questions_lid ON looped_questions(lid)",
    "CREATE TABLE question (qid INTEGER PRIMARY KEY, question TEXT, answer TEXT, hint TEXT, "
    "utime INTEGER)",
    "CREATE TABLE section (sid INTEGER, qid INTEGER, pos INTEGER)",
    "CREATE INDEX section_sid ON section(sid)",
    "CREATE INDEX section_qid ON section(qid)",
    "CREATE TABLE daily_log (did INTEGER PRIMARY KEY, lid INTEGER, StartTime INTEGER, "
    "EndTime INTEGER)",
    "CREATE INDEX daily_log_lid ON daily_log(lid)",
    "CREATE TABLE daily_question_log (did INTEGER, qid INTEGER, ReplySec INTEGER, nc1 INTEGER, "
    "ni1 INTEGER,\n  nc2 INTEGER, ni2 INTEGER)",
    "CREATE INDEX daily_question_log_did ON daily_question_log(did)",
    "CREATE TABLE memory_rate (uid INTEGER, qid INTEGER, level INTEGER, l1_time INTEGER, "
    "l2_time INTEGER,\n  l3_time INTEGER, l4_time INTEGER, l5_time INTEGER, l6_time INTEGER, "
    "l7_time INTEGER, l8_time INTEGER,\n  l9_time INTEGER, l10_time INTEGER)",
    "CREATE INDEX memory_rate_uid ON memory_rate(uid)",
    "CREATE TABLE config (key VARCHAR(64) PRIMARY KEY, value TEXT)",
};

// The rows of the host's tables, each value stored as text as SQLite 2
// stores it; a row's values are its table's first columns, the rest NULL.
class HostRows {
  public:
    // The statements are copied in the order of kSchema, which puts each table before the indexes
    // on it.
    HostRows() { contents_.schema.assign(std::begin(kSchema), std::end(kSchema)); }
    // The implicit constructors let one braced row mix numbers and text. The int overload is
    // needed beside long long because a literal 0 would otherwise convert equally well to a null
    // pointer, and the const char* one because a literal would need two conversions to get here
    // through std::string.
    struct Value {
        Value(long long v) : text(std::to_string(v)) {}
        Value(int v) : text(std::to_string(v)) {}
        Value(std::string v) : text(std::move(v)) {}
        Value(const char* v) : text(v) {}
        std::string text;
    };
    // Values are matched to columns by position, so their order must follow the table's CREATE
    // statement. Rows keep the order of insertion within their table, and the name must be spelled
    // as in kSchema, since it is not checked here.
    void insert(const std::string& table, std::initializer_list<Value> values) {
        sqlite2::StoredRow row;
        row.values.reserve(values.size());
        for (const Value& v : values) row.values.emplace_back(v.text);
        contents_.rows[table].push_back(std::move(row));
    }
    const sqlite2::Sqlite2Contents& contents() const { return contents_; }

  private:
    sqlite2::Sqlite2Contents contents_;
};

// An element with its questions in the order they are asked; the sessions below walk through this
// list by index.
struct Set {
    int eid;
    std::vector<int> questions;
};

// Wine writes characters beyond ASCII as \x escapes of their UTF-16 code.
std::string wineEscape(const std::string& utf8) {
    std::string out;
    // The index moves on by whole characters. The lead byte alone decides how many bytes are read,
    // so the input must be complete, valid UTF-8.
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        unsigned cp;
        int len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1f;
            len = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0f;
            len = 3;
        } else {
            cp = c & 0x07;
            len = 4;
        }
        // Each following byte adds six bits. For "問" the bytes e5 95 8f give 5, then 0x155, then
        // 0x554f, written as \x554f.
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3f);
        i += len;
        char buf[16];
        // These two would end or alter the quoted value in the registry file, so they get a
        // backslash in front.
        if (cp == '\\' || cp == '"') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x10000) {
            // Four digits are written even for small codes, as in \x00e9, so that a letter or
            // digit after the escape is not read as part of it.
            std::snprintf(buf, sizeof buf, "\\x%04x", cp);
            out += buf;
        } else {
            // Codes above 0xffff need two UTF-16 units. 0x1f600 less 0x10000 is 0xf600; its upper
            // bits give d83d and its lower ten de00. The two escapes take 12 characters, which
            // fits buf.
            cp -= 0x10000;
            std::snprintf(buf, sizeof buf, "\\x%04x\\x%04x", 0xd800 + (cp >> 10),
                          0xdc00 + (cp & 0x3ff));
            out += buf;
        }
    }
    return out;
}

void writeRegistry(const fs::path& prefix, const fs::path& database, const std::string& user,
                   const std::string& lastSection, long long now) {
    fs::create_directories(prefix);
    // An existing user.reg is replaced, not merged, so running the tool again leaves just these
    // keys.
    std::ofstream reg(prefix / "user.reg", std::ios::trunc);
    reg << "WINE REGISTRY Version 2\n;; All keys relative to "
           "\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n";
    reg << "[Software\\\\Quenby Presents\\\\ORV7\\\\config] " << now << "\n#time=1d0000000000000\n";
    // main passes an absolute path, so the entry holds whatever directory the programs are started
    // from.
    reg << "\"database-path\"=\"" << wineEscape(database.string()) << "\"\n";
    reg << "\"last-section\"=\"" << wineEscape(lastSection) << "\"\n\n";
    reg << "[Software\\\\Quenby Presents\\\\ORV7\\\\settings\\\\1] " << now << "\n";
    reg << "\"user-name\"=\"" << wineEscape(user) << "\"\n";
}

// Long because the demo's rows come from one random stream in one order
// (folders, sets, users, their sessions, answers and memory): one seed must
// always draw the same numbers for the same rows, which one body keeps plain.
sqlite2::Sqlite2Contents generate(long long now, unsigned seed) {
    HostRows db;
    std::mt19937 rng(seed);
    // Both ends are included: uniform(0, 99) has 100 outcomes, which is what the percentage tests
    // below count on.
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The earliest session can start 182 days and 20 hours before now, so 200 days puts the
    // elements before any study of them.
    const long long created = now - 200LL * 86400;

    // The folder tree.
    struct Elem {
        int eid, type, fid;
        const char* name;
    };
    // fid names the parent's eid, with 0 for the top level. Names joined from the top give the
    // paths the programs show: 107 lies in 106, which lies in 105, hence "Level 1/Unit 1/Words 1".
    // The rows of type 2 are the ones that receive questions below.
    const Elem elems[] = {
        {100, 0, 0, "SmartLearning"},  {101, 2, 100, "1"},           {102, 0, 0, "問題集"},
        {103, 2, 102, "例題セットA"},  {104, 2, 102, "例題セットB"}, {105, 0, 0, "Level 1"},
        {106, 0, 105, "Unit 1"},       {107, 2, 106, "Words 1"},     {108, 2, 106, "Words 2"},
        {109, 2, 0, "TOEIC 頻出 600"}, {110, 1, 102, "メモ"},
    };
    for (const Elem& e : elems) {
        db.insert("element_info", {e.eid, e.type, e.name, "demo", "demo", "", created, created});
        db.insert("folder", {e.eid, e.fid});
    }

    // Questions of the five ordinary sets; the smart-learning list gathers some of them.
    const std::vector<std::pair<int, int>> sizes = {
        {103, 60}, {104, 50}, {107, 40}, {108, 40}, {109, 120}};
    std::vector<Set> sets;
    // The number runs on through all the sets, so no two questions share a qid: 103 gets 1000 to
    // 1059, 104 starts at 1060, and the last of 109 is 1309.
    int qid = 1000;
    const char* words[] = {"apple", "borrow", "certain", "deliver",
                           "eager", "famous", "gather",  "honest"};
    for (auto [sid, count] : sizes) {
        Set set{sid, {}};
        // The answer is empty at positions 28, 57, 86 and 115, so the set of 60 has two such
        // questions and the set of 120 has four.
        for (int i = 0; i < count; ++i, ++qid) {
            std::string q = std::string(words[qid % 8]) + " (" + std::to_string(qid) + ")";
            // A few questions without an answer yet: they do not count in the progress.
            std::string a = (i % 29 == 28) ? "" : "答え " + std::to_string(qid);
            db.insert("question", {qid, q, a});
            db.insert("section", {sid, qid});
            set.questions.push_back(qid);
        }
        sets.push_back(set);
    }
    // Every seventh question of each set, from the first on: 9, 8, 6, 6 and 18, together 47. They
    // keep their qid, so such a question has two rows in section and one shared memory level per
    // user.
    Set smart{101, {}};
    for (const Set& s : sets)
        for (size_t i = 0; i < s.questions.size(); i += 7)
            smart.questions.push_back(s.questions[i]);
    for (int q : smart.questions) db.insert("section", {101, q});
    // Added after the loop that reads sets, so the list does not gather from itself, and before
    // the plans, which look up 101 here.
    sets.push_back(smart);

    // Users; each studies some sets in some modes.
    struct Plan {
        int uid;
        const char* name;
        std::vector<int> modes;
        std::vector<int> sets;
        double perDay;
    };
    const std::vector<Plan> plans = {
        {1, "山田太郎", {3, 5, 0}, {103, 104, 109, 101}, 1.6},
        {2, "suzuki", {0, 5}, {107, 108, 104}, 1.1},
        {3, "Tanaka Ken", {3, 6}, {109, 101}, 0.7},
    };
    // Both counters run across all users, since lid and did are primary keys. The plans use 12, 6
    // and 4 log ids, 22 in all.
    int lid = 1, did = 1;
    for (const Plan& p : plans) {
        db.insert("user_info", {p.uid, p.name});
        // These two live as long as the user, not the set or mode: a level climbed in one mode
        // also raises the accuracy in the next, and in the smart-learning list.
        std::map<int, int> memory;  // qid -> level reached
        std::map<int, std::vector<long long>> levelTimes;
        for (int sid : p.sets) {
            // The result is used without a test for the end, so each set named in a plan must
            // exist in sets.
            const Set& set =
                *std::find_if(sets.begin(), sets.end(), [&](const Set& s) { return s.eid == sid; });
            for (int mid : p.modes) {
                int thisLid = lid++;
                db.insert("log_id", {thisLid, p.uid, sid, mid});
                long long first = 0, lastEnd = 0;
                long long total = 0;
                int strokes = 0, runs = 0;
                // The position outlives a session: the next one goes on where the last stopped and
                // starts over at the end of the set, which counts as a pass.
                size_t cursor = 0;
                int passes = 0;
                std::vector<int> looped;
                // Six months of days; the last session ends in the hours before now.
                for (int day = 182; day >= 0; --day) {
                    // The chance of a session on one day for one pair of set and mode. For the
                    // first user it is 1.6 / (4 * 3) * 2, about 0.27.
                    double chance = p.perDay / (p.sets.size() * p.modes.size()) * 2.0;
                    bool last = day == 0;
                    // Day 0 skips this draw and always has a session, so each log id has at least
                    // one run and real first and last dates.
                    if (!last && std::uniform_real_distribution<double>(0, 1)(rng) > chance)
                        continue;
                    // The sessions of one log id come out in time order: a day's earliest start,
                    // 20 hours back, is still 6 hours after the latest start of the day before.
                    // Day 0 uses 2 to 10 hours instead, so that its session is recent.
                    long long start = now - day * 86400LL - uniform(2, 20) * 3600LL;
                    if (last) start = now - uniform(2, 10) * 3600LL;
                    int n = uniform(10, 25);
                    long long t = start;
                    ++runs;
                    for (int k = 0; k < n; ++k) {
                        int q = set.questions[cursor];
                        if (++cursor == set.questions.size()) {
                            cursor = 0;
                            ++passes;
                            looped.clear();
                        }
                        looped.push_back(q);
                        int sec = uniform(2, 14);
                        // Each question has a difficulty of its own; accuracy grows with
                        // the memory level the question has reached.
                        int level = memory[q];
                        // Percent of right answers. Question 1000 has 37000 % 45 = 10, so it
                        // starts at 60 and stands at 80 on level 5; the cap of 98 leaves some
                        // errors at high levels. This chance hides the day's one.
                        int chance = std::min(98, 50 + (q * 37) % 45 + level * 4);
                        bool right = uniform(0, 99) < chance;
                        // did is not yet advanced here, so these rows carry the same number as the
                        // daily_log row written when the session ends.
                        db.insert("daily_question_log",
                                  {did, q, sec, right ? 1 : 0, right ? 0 : 1});
                        t += sec;
                        total += sec;
                        ++strokes;
                        auto& times = levelTimes[q];
                        // Gives a new question ten zero times and leaves existing ones alone, so
                        // all ten can be read when memory_rate is written.
                        times.resize(10, 0);
                        // About 12 of 100 right answers raise the level, up to 9. Going from 0 to
                        // 1 fills times[0], which is stored as l1_time; a later climb over the
                        // same step overwrites it. The tenth time stays 0.
                        if (right && level < 9 && uniform(0, 99) < 12) {
                            memory[q] = level + 1;
                            times[level] = t;  // the moment level + 1 was reached
                        } else if (!right && level > 0 && uniform(0, 99) < 40) {
                            memory[q] = level - 1;  // the times above stay from the earlier climb
                        }
                    }
                    // 0 stands for no session yet, so the start is taken once, from the earliest
                    // session.
                    if (!first) first = start;
                    lastEnd = t + uniform(5, 60);
                    db.insert("daily_log", {did++, thisLid, start, lastEnd});
                }
                // Written after all the days because it holds their totals. The order is that of
                // the columns: passes, questions asked, seconds, sessions, first start, last end.
                db.insert("element_log", {thisLid, passes, strokes, total, runs, first, lastEnd});
                std::sort(looped.begin(), looped.end());
                looped.erase(std::unique(looped.begin(), looped.end()), looped.end());
                for (int q : looped) db.insert("looped_questions", {thisLid, q});
            }
        }
        // The map is ordered, so the rows come out by qid. levelTimes has an entry for each of
        // these questions, because both maps are filled for every question asked.
        for (auto& [q, level] : memory) {
            std::vector<long long> t = levelTimes[q];
            db.insert("memory_rate", {p.uid, q, level, t[0], t[1], t[2], t[3], t[4], t[5], t[6],
                                      t[7], t[8], t[9]});
        }
    }
    // contents() gives a reference into db, which ends here; returning by value copies the rows
    // out first.
    return db.contents();
}

}  // namespace

int main(int argc, char** argv) {
    // Both cases print the usage, but a missing directory is an error with status 2, while --help
    // ends with 0.
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::printf(
            "usage: orvtamo-make-demo DIR [--now SECONDS] [--seed N]\n"
            "Writes DIR/demo.db (a sample host database) and DIR/wine/user.reg\n"
            "(a Wine registry naming it, its user and last-used question set).\n");
        return argc < 2 ? 2 : 0;
    }
    long long now = std::time(nullptr);
    // A fixed default, so runs without --seed differ only through the current time; --now fixes
    // that as well.
    unsigned seed = 20061;
    // Options come after the directory as pairs of name and value, hence the step of two.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--now")
            now = std::atoll(argv[i + 1]);
        else if (opt == "--seed")
            seed = static_cast<unsigned>(std::atoll(argv[i + 1]));
        else {
            std::fprintf(stderr, "orvtamo-make-demo: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    try {
        fs::path dir = fs::absolute(argv[1]);
        fs::create_directories(dir);
        fs::path db = dir / "demo.db";
        // The database comes first: if writing it throws, the registry is not touched and does not
        // come to name a file that was never finished.
        sqlite2::writeSqlite2File(db.string(), generate(now, seed));
        // The user and the path must match what generate() creates: the user with uid 1, and
        // element 103 inside 102.
        writeRegistry(dir / "wine", db, "山田太郎", "問題集/例題セットA", now);
        std::printf("wrote %s and %s\n", db.c_str(), (dir / "wine" / "user.reg").c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvtamo-make-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
