// The questions written out: CSV (fields quoted by report/csv.h) and a JSON
// array (docs/questions.schema.json), rows in the order given (by default
// DrillOrder over all the modes).  Texts are carried as valid UTF-8
// (report/utf8.h); numbers are written with "%.15g", so that whole numbers
// have no fraction; a figure without a value (no memory_rate row, no
// answer, no rate) is an empty CSV field or JSON null.
#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "db/huge_pages.h"
#include "report/csv.h"
#include "report/questions.h"
#include "report/utf8.h"

namespace report {

namespace {

using Json = nlohmann::ordered_json;

// "%.15g" of `value` written at `at` (room for 32 characters), by
// std::to_chars (printf's cost was most of a long table's writing); returns
// its end.  A whole number below 10^15 (the counts and most seconds) is
// written as the integer it is, which "%.15g" also gives (no exponent below
// the precision, no fraction), at a fraction of the cost; -0 keeps its sign
// by the general path.
char* PutNumber(char* at, double value) {
    // The figure most rows hold, of the questions not answered: +0 is "0";
    // and the next most, one digit.
    if (value == 0 && !std::signbit(value)) {
        *at = '0';
        return at + 1;
    }
    if (value > 0 && value < 10 && value == static_cast<double>(static_cast<int>(value))) {
        *at = static_cast<char>('0' + static_cast<int>(value));
        return at + 1;
    }
    if (std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
        const auto whole = static_cast<int64_t>(value);
        if (static_cast<double>(whole) == value) {
            const auto [end, error] = std::to_chars(at, at + 32, whole);
            return error == std::errc() ? end : at;
        }
    }
    const auto [end, error] = std::to_chars(at, at + 32, value, std::chars_format::general, 15);
    return error == std::errc() ? end : at;
}

void AppendInteger(std::string& out, int64_t value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc() ? end : buffer);
}

void AppendText(std::string& out, const std::string& text) {
    if (IsUtf8(text))
        AppendCsvField(out, text);
    else
        AppendCsvField(out, Utf8Repaired(text));
}

std::string GradeName(std::optional<std::size_t> grade) {
    return grade ? std::string(1, kGradeLevels[*grade].name) : std::string();
}

Json Optional(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

Json OptionalGrade(std::optional<std::size_t> grade) {
    return grade ? Json(GradeName(grade)) : Json(nullptr);
}

}  // namespace

std::string JoinedSets(const QuestionRow& row) {
    std::string out;
    for (const std::string& path : row.sets) {
        if (!out.empty()) out += "; ";
        out += path;
    }
    return out;
}

std::string QuestionsCsvHeader(const QuestionTable& table) {
    std::string out =
        "qid,question,answer,sets,section_rows,level_start,level_end,grade_start,grade_end,"
        "last_answered";
    for (const QuestionTable::Mode& mode : table.modes)
        for (const char* name :
             {"state_start", "state_end", "answers_start", "correct_start", "answers_end",
              "correct_end", "answers_period", "correct_period", "seconds_period"})
            out += fmt::format(",{}_m{}", name, mode.mid);
    return out + '\n';
}

namespace {

// What the rows written before leave to the next: the list of set paths
// last written and its field (rows one after the other mostly share one),
// and the text of the modes of a row that holds none (most rows).
struct RowsWritten {
    SetPaths sets;
    std::string field;
    std::string blankModes;
};

// Most of a long table's modes are of questions never met in the mode: both
// states unlearned and every figure +0, which is this text.
constexpr std::string_view kBlankMode = ",unlearned,unlearned,0,0,0,0,0,0,0";

// The row's set paths as one field.
void AppendSets(std::string& out, const QuestionRow& row, RowsWritten& last) {
    if (row.sets.empty()) return;
    if (!row.sets.sharedWith(last.sets)) {
        last.sets = row.sets;
        last.field.clear();
        if (row.sets.size() > 1)
            AppendText(last.field, JoinedSets(row));
        else  // no joined copy of one path
            AppendText(last.field, row.sets.front());
    }
    out += last.field;
}

// `value` written at `at` with a comma before it; its end.
char* PutField(char* at, int64_t value) {
    *at++ = ',';
    const auto [end, error] = std::to_chars(at, at + 20, value);
    return error == std::errc() ? end : at;
}

// The fields after the sets, up to the modes, written at `at` (room for 96
// characters); their end.
char* PutCounts(char* at, const QuestionRow& row) {
    at = PutField(at, row.sectionRows);
    if (row.memory) {
        at = PutField(at, row.memory->levelAtStart);
        at = PutField(at, row.memory->levelAtEnd);
    } else {
        *at++ = ',';
        *at++ = ',';
    }
    for (const std::optional<std::size_t> grade : {GradeAtStart(row), GradeAtEnd(row)}) {
        *at++ = ',';
        if (grade) *at++ = kGradeLevels[*grade].name;
    }
    if (row.lastAnswered)
        at = PutField(at, *row.lastAnswered);
    else
        *at++ = ',';
    return at;
}

void AppendCsvRow(std::string& out, const QuestionRow& row, RowsWritten& last) {
    AppendInteger(out, row.qid);
    for (const std::string* text : {&row.question, &row.answer}) {
        out += ',';
        AppendText(out, *text);
    }
    out += ',';
    AppendSets(out, row, last);
    // The other fields put together in place, then appended at once (the
    // modes in pieces of eight).
    constexpr std::size_t kModeBytes = 2 * 16 + 7 * 33;
    char fields[96 + 8 * kModeBytes + 1];
    char* at = PutCounts(fields, row);
    if (!row.modes.held()) {  // every mode blank
        const std::size_t size = row.modes.size() * kBlankMode.size() + 1;
        if (last.blankModes.size() != size) {
            last.blankModes.clear();
            for (std::size_t m = 0; m < row.modes.size(); ++m) last.blankModes += kBlankMode;
            last.blankModes += '\n';
        }
        out.append(fields, at);
        out += last.blankModes;
        return;
    }
    for (const QuestionMode& m : row.modes) {
        if (at + kModeBytes > fields + sizeof fields - 1) {
            out.append(fields, at);
            at = fields;
        }
        if (IsBlank(m)) {
            at = std::copy(kBlankMode.begin(), kBlankMode.end(), at);
            continue;
        }
        for (QuestionState state : {m.stateAtStart, m.stateAtEnd}) {
            *at++ = ',';
            const std::string_view word = QuestionStateWord(state);
            at = std::copy(word.begin(), word.end(), at);
        }
        for (double value :
             {m.atStart.answers(), m.atStart.correct, m.atEnd.answers(), m.atEnd.correct,
              m.inPeriod.answers(), m.inPeriod.correct, m.secondsInPeriod}) {
            *at++ = ',';
            at = PutNumber(at, value);
        }
    }
    *at++ = '\n';
    out.append(fields, at);
}

}  // namespace

std::string QuestionsCsvRow(const QuestionRow& row) {
    std::string out;
    RowsWritten last;
    AppendCsvRow(out, row, last);
    return out;
}

std::string QuestionsCsv(const QuestionTable& table, const std::vector<std::size_t>& order) {
    std::string out = QuestionsCsvHeader(table);
    out.reserve(out.size() + order.size() * (64 + 48 * table.modes.size()));
    // A long table's text (megabytes) is written at once: huge pages under
    // it fault once per 2 MiB rather than once per 4 KiB.
    sqliteplus::adviseHugePages(out.data(), out.capacity());
    RowsWritten last;
    for (std::size_t i : order) AppendCsvRow(out, table.rows.at(i), last);
    return out;
}

std::string QuestionsCsv(const QuestionTable& table) {
    return QuestionsCsv(table, DrillOrder(table, std::nullopt));
}

std::string QuestionsJson(const QuestionTable& table) {
    Json rows = Json::array();
    for (std::size_t i : DrillOrder(table, std::nullopt)) {
        const QuestionRow& row = table.rows[i];
        Json modes = Json::array();
        for (std::size_t m = 0; m < row.modes.size(); ++m) {
            const QuestionMode& q = row.modes[m];
            modes.push_back({{"mid", table.modes[m].mid},
                             {"state_start", QuestionStateWord(q.stateAtStart)},
                             {"state_end", QuestionStateWord(q.stateAtEnd)},
                             {"change", StateChangeWord(q.change())},
                             {"answers_start", q.atStart.answers()},
                             {"correct_start", q.atStart.correct},
                             {"rate_start", Optional(q.atStart.rate())},
                             {"answers_end", q.atEnd.answers()},
                             {"correct_end", q.atEnd.correct},
                             {"rate_end", Optional(q.atEnd.rate())},
                             {"answers_period", q.inPeriod.answers()},
                             {"correct_period", q.inPeriod.correct},
                             {"seconds_period", q.secondsInPeriod},
                             {"sec_per_answer", Optional(q.secondsPerAnswer())}});
        }
        Json sets = Json::array();
        for (const std::string& path : row.sets) sets.push_back(Utf8Repaired(path));
        Json levelTimes = nullptr;
        if (row.memory) {
            levelTimes = Json::array();
            for (int32_t t : row.memory->levelTimes) levelTimes.push_back(t);
        }
        rows.push_back(
            {{"qid", row.qid},
             {"question", Utf8Repaired(row.question)},
             {"answer", Utf8Repaired(row.answer)},
             {"has_question_row", row.hasQuestionRow},
             {"sets", std::move(sets)},
             {"section_rows", row.sectionRows},
             {"level_start", row.memory ? Json(row.memory->levelAtStart) : Json(nullptr)},
             {"level_end", row.memory ? Json(row.memory->levelAtEnd) : Json(nullptr)},
             {"grade_start", OptionalGrade(GradeAtStart(row))},
             {"grade_end", OptionalGrade(GradeAtEnd(row))},
             {"level_times", std::move(levelTimes)},
             {"last_answered", row.lastAnswered ? Json(*row.lastAnswered) : Json(nullptr)},
             {"modes", std::move(modes)}});
    }
    return rows.dump() + '\n';
}

}  // namespace report
