// The last section, for one chosen question set only: per study mode of the
// mode list, the current pass (the log's nAccomplish + 1), the questions
// gone through in it (distinct qids in looped_questions) and the questions
// of the set that have both a question and an answer text.  The figures
// are the current standing, not bound to the period; every failure gives
// its fallback (pass 1, done 0, count 0).
#include <optional>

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

void ComputeProgress(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                     ReportFigures& figures) {
    figures.hasProgress = true;
    // The set's questions are the same in every mode: counted once.
    std::optional<int32_t> total;
    for (ReportFigures::Mode& mode : figures.modes) {
        int32_t lid = model::findLog(db, request.uid, request.sid, mode.mid);
        model::ElementLog log = model::openElementLog(db, lid);
        if (!total) {
            model::Section section = model::openSection(db, request.sid);
            total = CountSetQuestions(section);
        }
        mode.progress.total = *total;
        mode.progress.done = lid < 0 ? 0 : log.loopedQuestionCount();
        mode.progress.pass = log.nAccomplish.get(db, lid) + 1;
    }
}

void AppendProgress(const ReportFigures& figures, std::string& report) {
    report += "\r\n";
    report += "進行状況 : \r\n";
    for (const ReportFigures::Mode& mode : figures.modes)
        report += fmt::sprintf(" [%d回目] %4d/%d [%s]\r\n", mode.progress.pass, mode.progress.done,
                               mode.progress.total, ModeName(mode.mid));
}

}  // namespace detail
}  // namespace report
