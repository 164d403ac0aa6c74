// The host program's database as this program reads it.
//
// Eleven tables; every value is stored as text by the host's engine and read
// here either as a signed 32-bit integer or as UTF-8 text.
//
//   element_info (eid, type, name, author, writer, description, ctime, utime)
//   folder (eid, fid)            fid 0 is the root folder, which has no row
//   user_info (uid, name)
//   log_id (lid, uid, eid, mid)  one user's log of one set in one mode
//   element_log (lid, nAccomplish, TotalStrokes, TotalReplySec, nRun, FirstReplyDate)
//   looped_questions (lid, qid)  questions gone through in the current pass
//   question (qid, question, answer)
//   section (sid, qid)           membership of questions in question sets
//   daily_log (did, lid, StartTime, EndTime)
//   daily_question_log (did, qid, ReplySec, nc1, ni1)
//   memory_rate (uid, qid, level, l1_time .. l10_time)
//
// Column names only ever enter statements from the constants below.
#pragma once

#include <array>
#include <cstdint>

#include "db/sqliteplus.h"

namespace schema {

using ElementId = int32_t;   // eid, and fid for the containing folder (0: root)
using SectionId = int32_t;   // sid: the eid of a question set
using UserId = int32_t;      // uid
using LogId = int32_t;       // lid
using ModeId = int32_t;      // mid, 0 to 6
using QuestionId = int32_t;  // qid
using SessionId = int32_t;   // did

enum class ElementKind : int32_t { Folder = 0, QuestionSet = 2 };

inline constexpr ElementId kRootFolder = 0;

// The smart-learning list's question set, and the prefix of every set that
// belongs to that list.
inline constexpr const char* kSmartLearningPath = "SmartLearning/1";
inline constexpr const char* kSmartLearningPrefix = "SmartLearning/";

inline constexpr std::array<const char*, 11> kTables = {
    "element_info",     "folder",   "user_info", "log_id",    "element_log",
    "looped_questions", "question", "section",   "daily_log", "daily_question_log",
    "memory_rate"};

namespace element_info {
inline constexpr const char* kAuthor = "author";
inline constexpr const char* kWriter = "writer";
inline constexpr const char* kDescription = "description";
inline constexpr const char* kCtime = "ctime";
inline constexpr const char* kUtime = "utime";
}  // namespace element_info

namespace element_log {
inline constexpr const char* kFirstReplyDate = "FirstReplyDate";
inline constexpr const char* kNRun = "nRun";
inline constexpr const char* kTotalReplySec = "TotalReplySec";
inline constexpr const char* kTotalStrokes = "TotalStrokes";
inline constexpr const char* kNAccomplish = "nAccomplish";
}  // namespace element_log

// The import's list of each session's answered questions: did -> qids (see
// sqliteplus::ImportPlan).
inline constexpr const char* kAnswersBySession = "answers_by_session";

// What this program needs from the import of a host file: the eleven tables,
// the indexes its statements read through and the list above.
const sqliteplus::ImportPlan& importPlan();

// memory_rate keeps the moments of levels 1 to 10; only the first ten levels count.
inline constexpr int kMaxMemoryLevel = 10;

}  // namespace schema
