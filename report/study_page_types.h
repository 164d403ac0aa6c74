// The study page's plain types: what a page shows, as computed, and its two
// pictures as drawn.  Plain data only, with no database behind it, so that
// charts/, which draws the pictures, and the plug-in of orvtamo-report can
// hold a page without the code that computes it (report/study_page.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/calendar_types.h"
#include "report/history_types.h"

namespace report {

// What a page may show beyond its fixed parts.
struct StudyPageOptions {
    bool sets = true;        // the table of the question sets studied
    bool questions = false;  // the weakest questions with their texts (off: a page is published)
};

// A question set's line of the page's table: its sums over the period
// (report/breakdown.h).
struct StudyPageSet {
    std::string path;  // from the root folder; the set's name where it has no path
    double studySeconds = 0;
    int64_t sessions = 0;
    int64_t answers = 0;
    int64_t correct = 0;
};

// The most weak questions a page lists.
inline constexpr std::size_t kStudyPageQuestions = 20;

// A weak question's line of the page's list (report/questions.h): low-rate
// at the period's end in some mode.
struct StudyPageQuestion {
    std::string question, answer;     // the texts as stored
    std::vector<std::string> sets;    // the paths of the sets in scope that hold it
    std::optional<double> rateAtEnd;  // its correct rate up to the period's end, all modes
    double incorrectInPeriod = 0;     // its incorrect answers in the period
};

// What a page shows, computed for one request.
struct StudyPage {
    int64_t start = 0, end = 0;  // the period
    // The report as the clipboard takes it (orvtamo-report --html).
    std::string clipboardText;
    // The charts' study history, at the automatic step, and the display
    // name of each of its modes.
    History history;
    std::vector<std::string> modeNames;
    // The calendar of the period's last year; none when that year reaches
    // beyond the host's times.
    std::optional<CalendarYear> calendar;
    int calendarYear = 0;
    // The sets studied in the period, most studied first (ties by path);
    // none unless asked for.
    bool hasSets = false;
    std::vector<StudyPageSet> sets;
    // The weakest questions, what to drill first first, at most
    // kStudyPageQuestions; none unless asked for.
    bool hasQuestions = false;
    std::vector<StudyPageQuestion> questions;
};

// The pictures of a page as SVG documents, as the chart drawing writes them
// (an XML declaration before the <svg> element is left out of the page).
// An empty one is told on the page as not drawn.
struct StudyPagePictures {
    std::string calendarSvg;
    std::string chartsSvg;
};

}  // namespace report
