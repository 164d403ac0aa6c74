// The last section, for one chosen question set only: per study mode of the
// mode list, the current pass (the log's nAccomplish + 1), the questions
// gone through in it (distinct qids in looped_questions) and the questions
// of the set that have both a question and an answer text.  The figures
// are the current standing, not bound to the period; every failure gives
// its fallback (pass 1, done 0, count 0).
#include "db/query.h"
#include "model/model.h"
#include "report/format.h"
#include "report/report.h"
#include "report/sections.h"

namespace report {

int32_t CountSetQuestions(model::Section& section) {
    try {
        return sqliteplus::getSqlInt(
            section.handle,
            "SELECT count(*) FROM question WHERE qid in (SELECT qid FROM section WHERE sid=%d) AND "
            "(question!='' AND answer!='')",
            section.sid);
    } catch (...) {
        return 0;
    }
}

namespace detail {

void AppendProgress(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                    const std::vector<int32_t>& modes, std::string& report) {
    report += "\r\n";
    report += "進行状況 : \r\n";
    for (int32_t mid : modes) {
        int32_t lid = model::findLog(db, request.uid, request.sid, mid);
        model::ElementLog log = model::openElementLog(db, lid);
        int32_t count = 0;
        {
            model::Section section = model::openSection(db, request.sid);
            count = CountSetQuestions(section);
        }
        int32_t done = lid < 0 ? 0 : log.loopedQuestionCount();
        int32_t pass = log.nAccomplish.get(db, lid) + 1;
        report += fmt::sprintf(" [%d回目] %4d/%d [%s]\r\n", pass, done, count, ModeName(mid));
    }
}

}  // namespace detail
}  // namespace report
