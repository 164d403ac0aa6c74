// The study page (study_page.h): its parts computed by the report's own
// engines (the report's text through the clipboard's code, the history, the
// calendar's year), then written out around the pictures it is given.
#include "report/study_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "report/breakdown.h"
#include "report/calendar_year.h"
#include "report/clipboard.h"
#include "report/format.h"
#include "report/history.h"
#include "report/html_text.h"
#include "report/questions.h"
#include "report/sections.h"

namespace report {
namespace {

// The page's one style sheet.  Japanese text in the reader's own fonts: the
// families the charts are drawn with first (so that their texts keep the
// widths they were laid out for), then those of other systems.  The report
// takes fixed-pitch families, in which a full-width character is two
// half-width ones, as its columns expect.  The pictures' own font names
// give way to the same list.
constexpr std::string_view kStyle = R"(
:root { color-scheme: light; }
body {
  margin: 0 auto; padding: 16px 24px 32px; max-width: 1232px;
  background: #ffffff; color: #1f2328; line-height: 1.5;
  font-family: "IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP", "Hiragino Sans",
    "Hiragino Kaku Gothic ProN", "Yu Gothic", "YuGothic", "Meiryo", sans-serif;
}
svg text {
  font-family: "IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP", "Hiragino Sans",
    "Hiragino Kaku Gothic ProN", "Yu Gothic", "YuGothic", "Meiryo", sans-serif;
}
h1 { font-size: 1.6em; margin: 8px 0 0; }
h2 { font-size: 1.2em; margin: 28px 0 10px; padding-bottom: 4px; border-bottom: 1px solid #d0d7de; }
.period { margin: 2px 0 0; color: #57606a; }
pre {
  margin: 0; padding: 12px 16px; overflow-x: auto;
  background: #f6f8fa; border: 1px solid #d0d7de; border-radius: 6px;
  font-size: 15px; line-height: 1.45;
  font-family: "IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "MS Gothic",
    "Osaka-Mono", monospace;
}
figure { margin: 0; }
figure svg { display: block; max-width: 100%; height: auto; }
.missing, .note { color: #57606a; }
table { border-collapse: collapse; font-size: 0.95em; }
th, td { padding: 4px 10px; border-bottom: 1px solid #d0d7de; text-align: left; vertical-align: top; }
th { background: #f6f8fa; font-weight: 600; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.text { white-space: pre-wrap; overflow-wrap: anywhere; }
footer { margin-top: 32px; color: #57606a; font-size: 0.85em; }
@media print {
  @page { margin: 12mm; }
  body { max-width: none; padding: 0; font-size: 10pt; }
  h2 { margin-top: 14pt; break-after: avoid; }
  pre { background: none; border: none; padding: 0; font-size: 9pt; white-space: pre-wrap; }
  section { break-inside: avoid; }
  th { background: none; }
  a { color: inherit; text-decoration: none; }
  footer { display: none; }
}
)";

// SHA-256 (FIPS 180-4), for the style sheet's hash in the page's policy.
std::array<unsigned char, 32> Sha256(std::string_view data) {
    static constexpr std::array<uint32_t, 64> k = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // `n` must lie between 1 and 31, as with the constants used below; 0 would shift a 32-bit
    // value by 32, which C++ leaves undefined.
    const auto rotr = [](uint32_t x, int n) { return x >> n | x << (32 - n); };
    std::string message(data);
    // Taken from `data` and not from `message`, because the length written at the end counts the
    // input alone, without the padding added below.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    // The padding fills the last block to 56 bytes and leaves 8 for the length. A 3-byte input
    // gets this byte and 52 zeros, then the length, making one block of 64; a 56-byte input has no
    // room left for the length, so it is padded to 120 and makes two blocks.
    message += '\x80';
    while (message.size() % 64 != 56) message += '\0';
    // The length goes in highest byte first: 24 bits give seven zero bytes and then 0x18.
    for (int shift = 56; shift >= 0; shift -= 8) message += static_cast<char>(bits >> shift);
    for (size_t block = 0; block < message.size(); block += 64) {
        std::array<uint32_t, 64> w{};
        // Words are read highest byte first. The cast to unsigned char matters where char is
        // signed: a byte of the style sheet's Japanese font names, 0xE3 say, would otherwise widen
        // to 0xFFFFFFE3 and overwrite the bytes already shifted in.
        for (size_t i = 0; i < 16; ++i)
            for (size_t b = 0; b < 4; ++b)
                w[i] = w[i] << 8 | static_cast<unsigned char>(message[block + i * 4 + b]);
        // Each new word needs words up to 16 places before it, so the schedule must be filled in
        // ascending order. The sums wrap modulo 2^32 by unsigned arithmetic, which the algorithm
        // relies on.
        for (size_t i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::array<uint32_t, 8> v = h;
        for (size_t i = 0; i < 64; ++i) {
            const uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const uint32_t t2 = s0 + maj;
            // The whole right side is built from the old `v` before it is assigned, so the shift
            // by one place needs no temporaries; eight separate assignments in this order would
            // read values already replaced.
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        // The block's result is added to the state it started from, so `h` carries the chain from
        // block to block and the blocks must be taken in order.
        for (size_t i = 0; i < 8; ++i) h[i] += v[i];
    }
    std::array<unsigned char, 32> digest{};
    // Four bytes from each word, highest first: byte 5 comes from h[1], shifted right by 16.
    for (size_t i = 0; i < 32; ++i)
        digest[i] = static_cast<unsigned char>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

// Turns each three bytes into four digits and fills a short last group with '='. The 32 bytes of a
// digest make ten full groups and one of two bytes: 43 digits and one '=', 44 characters. No bytes
// give an empty string.
std::string Base64(const unsigned char* bytes, size_t size) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        // Bytes past the end count as zero bits and are not read; the two conditions below then
        // put '=' in place of the digits that would hold nothing but those zeros.
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                           (i + 1 < size ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < size ? bytes[i + 2] : 0);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < size ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < size ? kDigits[n & 63] : '=';
    }
    return out;
}

// Nothing may be fetched; the one style sheet is allowed by its hash.
std::string ContentSecurityPolicy() {
    // Hashes the very bytes that StudyPageHtml writes between the style tags, the line break at
    // the start of kStyle included. Since the hash is worked out from kStyle on each call, the
    // style sheet can be edited without touching the policy.
    const std::array<unsigned char, 32> digest = Sha256(kStyle);
    return "default-src 'none'; style-src 'sha256-" + Base64(digest.data(), digest.size()) +
           "'; base-uri 'none'; form-action 'none'";
}

// `from` must not be empty. The search goes on behind the inserted text, because the replacements
// made here contain `from` themselves: after id=" has become id="charts- a search from the same
// place would find it again and never end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The value of attribute `name` in the start tag `tag`; empty without one.
std::string_view AttributeValue(std::string_view tag, std::string_view name) {
    // The leading blank keeps a name from matching the tail of a longer one: "width" must not be
    // found inside stroke-width="2". Only values in double quotes are recognised.
    const std::string key = " " + std::string(name) + "=\"";
    size_t at = tag.find(key);
    if (at == std::string_view::npos) {
        // An attribute may also start a new line of the tag. This key is as long as the first one,
        // so `key.size()` below holds for both.
        const std::string onNewLine = "\n" + std::string(name) + "=\"";
        at = tag.find(onNewLine);
        if (at == std::string_view::npos) return {};
    }
    const size_t begin = at + key.size();
    const size_t end = tag.find('"', begin);
    // The result points into the caller's `tag` and lasts only as long as that text does. A value
    // without its closing quote counts as missing.
    return end == std::string_view::npos ? std::string_view{} : tag.substr(begin, end - begin);
}

// The picture `svg` (an SVG document) as an element of the page: from its
// <svg> on, sized in pixels by its view box (the page's style lets it
// shrink to the page's width) instead of the millimetres it was written
// with, and its ids (gradients, say) given `prefix`, so that two pictures'
// ids never meet in one page.  Empty when `svg` holds no <svg> element.
std::string InlineSvg(const std::string& svg, const std::string& prefix) {
    // Whatever stands before the <svg> element, an XML declaration for example, is left out, as it
    // has no place inside an HTML body.
    const size_t begin = svg.find("<svg");
    const size_t tagEnd = begin == std::string::npos ? begin : svg.find('>', begin);
    const size_t end = svg.rfind("</svg>");
    // `tagEnd` is also npos when no <svg was found, so this one test covers a missing element, an
    // unfinished start tag and a missing end tag. Figure turns the empty result into its message.
    if (tagEnd == std::string::npos || end == std::string::npos || end < tagEnd) return {};
    const std::string_view tag(svg.data() + begin, tagEnd + 1 - begin);
    std::string open = "<svg";
    const std::string_view viewBox = AttributeValue(tag, "viewBox");
    unsigned width = 0, height = 0;
    // The two skipped numbers are not counted, so 2 means that both width and height were read: "0
    // 0 1200 675" gives 1200 by 675. Without a usable view box no size is written. The copy into a
    // string supplies the terminating zero that sscanf needs and a string_view lacks.
    if (std::sscanf(std::string(viewBox).c_str(), "%*f %*f %u %u", &width, &height) == 2)
        open += fmt::format(" width=\"{}\" height=\"{}\"", width, height);
    // The start tag is built anew from these attributes alone, so the width and height it was
    // written with, and all its other attributes, are dropped.
    for (const char* name : {"viewBox", "xmlns", "version", "baseProfile"}) {
        const std::string_view value = AttributeValue(tag, name);
        if (!value.empty()) open += fmt::format(" {}=\"{}\"", name, value);
    }
    open += " role=\"img\">";
    // The 6 is the length of "</svg>": the body runs from behind the start tag through the end
    // tag, and anything after that is cut off.
    std::string body = svg.substr(tagEnd + 1, end + 6 - (tagEnd + 1));
    // Definitions and both forms of reference must change together, or a shape would point to an
    // id that no longer exists. With "charts-", id="g1" becomes id="charts-g1" and url(#g1)
    // becomes url(#charts-g1). The last pattern also catches xlink:href.
    ReplaceAll(body, "id=\"", "id=\"" + prefix);
    ReplaceAll(body, "url(#", "url(#" + prefix);
    ReplaceAll(body, "href=\"#", "href=\"#" + prefix);
    return open + body + "\n";
}

// A correct rate as the page's tables show it: "73.2 %", "－" without one.
std::string Rate(std::optional<double> rate) {
    // The rate is a fraction of 1, so 0.5 shows as "50.0 %"; a rate of 0 is a value and shows as
    // "0.0 %", not as the dash.
    return rate ? fmt::format("{:.1f} %", 100.0 * *rate) : "－";
}

// The sets studied, most studied first, as the breakdown sums them; each
// set's path as the breakdown gives it.
std::vector<StudyPageSet> StudiedSets(const AnalysisRequest& request,
                                      const sqliteplus::StatementPtr& db) {
    const Breakdown breakdown = SweepBreakdown(ReadBreakdownRows(request, db));
    std::vector<StudyPageSet> sets;
    for (const BreakdownEntry& entry : breakdown.entries) {
        // Only entries for sets make rows; entries of other kinds are passed over, their sums with
        // them.
        if (entry.kind != BreakdownKind::Set) continue;
        StudyPageSet set;
        model::getElementPath(db, entry.eid, set.path);
        // The path stays the row's label and the second sort key, so an empty one is replaced by
        // the entry's own name.
        if (set.path.empty()) set.path = entry.name;
        set.studySeconds = entry.sums.studySeconds;
        set.sessions = entry.sums.sessions;
        set.answers = entry.sums.answers;
        set.correct = entry.sums.correct;
        sets.push_back(std::move(set));
    }
    // Sets with equal study time are ordered by path, which keeps the table the same from one run
    // to the next; where the path is equal too, the breakdown's order stands.
    std::stable_sort(sets.begin(), sets.end(), [](const StudyPageSet& a, const StudyPageSet& b) {
        return a.studySeconds != b.studySeconds ? a.studySeconds > b.studySeconds : a.path < b.path;
    });
    return sets;
}

// An empty list gives a sentence instead of a table with only a head.
std::string SetsTable(const std::vector<StudyPageSet>& sets) {
    if (sets.empty()) return "<p class=\"missing\">この期間に学習した問題集はありません。</p>\n";
    std::string html =
        "<table>\n<thead><tr><th scope=\"col\">問題集</th><th scope=\"col\" "
        "class=\"number\">学習時間</th><th scope=\"col\" class=\"number\">回数</th><th "
        "scope=\"col\" class=\"number\">解答数</th><th scope=\"col\" "
        "class=\"number\">正答率</th></tr></thead>\n<tbody>\n";
    for (const StudyPageSet& set : sets) {
        // Whole seconds, rounded down, as the report shows its study time.
        const auto seconds = static_cast<int32_t>(std::floor(std::max(set.studySeconds, 0.0)));
        // A set without answers has no rate, which also avoids dividing by zero; 30 correct of 40
        // answers gives 0.75, shown as "75.0 %".
        const std::string rate =
            Rate(set.answers > 0 ? std::optional<double>(static_cast<double>(set.correct) /
                                                         static_cast<double>(set.answers))
                                 : std::nullopt);
        // The path is the user's own text and must be escaped before it goes into the markup.
        // `rate` goes in as it is, since Rate returns only a formatted number or a dash.
        html += fmt::format(
            "<tr><td class=\"text\">{}</td><td class=\"number\">{}</td><td "
            "class=\"number\">{}</td><td class=\"number\">{}</td><td "
            "class=\"number\">{}</td></tr>\n",
            EscapeHtmlText(set.path), EscapeHtmlText(FormatDuration(seconds)), set.sessions,
            set.answers, rate);
    }
    return html + "</tbody>\n</table>\n";
}

// The weakest questions of the request: low-rate at the end in some mode,
// in the drilling order over all modes.
std::vector<StudyPageQuestion> WeakQuestions(const AnalysisRequest& request,
                                             const sqliteplus::StatementPtr& db) {
    const QuestionTable table = ComputeQuestions(request, db);
    std::vector<StudyPageQuestion> weak;
    for (std::size_t index : DrillOrder(table, std::nullopt)) {
        const QuestionRow& row = table.rows[index];
        const QuestionFigures figures = FiguresOf(row, std::nullopt);
        // The filter comes before the limit below, so questions in another state use up none of
        // the places, and the order given by DrillOrder is kept.
        if (figures.stateAtEnd != QuestionState::Low) continue;
        // The rate shown joins all modes, while one low mode is enough to be listed, so it can
        // look high: 1 of 10 in one mode and 9 of 10 in another make 50.0 %.
        weak.push_back({row.question, row.answer, row.sets.list(), figures.atEnd.rate(),
                        figures.inPeriod.incorrect});
        if (weak.size() == kStudyPageQuestions) break;
    }
    return weak;
}

// The note on how the questions were chosen is written even when there are none; only the table
// gives way to a sentence.
std::string QuestionsTable(const std::vector<StudyPageQuestion>& questions) {
    std::string html = fmt::format(
        "<p class=\"note\">期間の終わりにどれかのモードで正答率が {:g} %以下の問題から、"
        "復習したい順に {} 問まで（正答率は全モードを合わせたもの）。</p>\n",
        kLowRatePercent, kStudyPageQuestions);
    if (questions.empty()) return html + "<p class=\"missing\">苦手な問題はありません。</p>\n";
    html +=
        "<table>\n<thead><tr><th scope=\"col\" class=\"number\">#</th><th "
        "scope=\"col\">問題</th><th scope=\"col\">答え</th><th scope=\"col\">問題集</th><th "
        "scope=\"col\" class=\"number\">正答率</th><th scope=\"col\" "
        "class=\"number\">期間中の誤答</th></tr></thead>\n<tbody>\n";
    int rank = 0;
    for (const StudyPageQuestion& q : questions) {
        std::string sets;
        // One path per line: the line breaks show because the style sheet gives td.text
        // `white-space: pre-wrap`. The joined text is escaped as a whole below.
        for (const std::string& path : q.sets) sets += (sets.empty() ? "" : "\n") + path;
        // The count of wrong answers is a floating-point value; this format shows a whole one
        // without decimals, 3.0 as "3".
        html += fmt::format(
            "<tr><td class=\"number\">{}</td><td class=\"text\">{}</td><td "
            "class=\"text\">{}</td><td class=\"text\">{}</td><td class=\"number\">{}</td><td "
            "class=\"number\">{:.15g}</td></tr>\n",
            ++rank, EscapeHtmlText(q.question), EscapeHtmlText(q.answer), EscapeHtmlText(sets),
            Rate(q.rateAtEnd), q.incorrectInPeriod);
    }
    return html + "</tbody>\n</table>\n";
}

// `missing` is written without escaping, so it must be valid HTML text; the callers here pass
// fixed sentences. An empty `svg` ends in that message too.
std::string Figure(const std::string& svg, const std::string& prefix, std::string_view missing) {
    const std::string inlined = InlineSvg(svg, prefix);
    if (inlined.empty()) return fmt::format("<p class=\"missing\">{}</p>\n", missing);
    return "<figure>\n" + inlined + "</figure>\n";
}

}  // namespace

// Gathers all that StudyPageHtml needs from the database except the pictures, which the caller
// supplies. `figures` must come from the same request, or the report's text would disagree with
// the history and the tables. `shared` is handed to the history only.
StudyPage ComputeStudyPage(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                           const ReportFigures& figures, const StudyPageOptions& options,
                           int goalMinutes, int restDaysPerWeek, int64_t now,
                           SharedAnswers* shared) {
    StudyPage page;
    page.start = request.start;
    page.end = request.end;
    page.clipboardText = BuildClipboardText(FormatReport(figures));
    page.history = ComputeHistory(
        request, db, SeriesMoments(request.start, request.end, SeriesStep::Auto), shared);
    // Runs parallel to `history.modes`: the name at an index belongs to the mode at that index.
    for (int32_t mid : page.history.modes) page.modeNames.push_back(ModeName(mid));
    // The calendar covers one year, that of the period's last day: a period from December 2023
    // into March 2024 gets the calendar of 2024.
    page.calendarYear = LastDayOf(request.start, request.end).year;
    page.calendar =
        ComputeCalendarYear(request, db, page.calendarYear, goalMinutes, now, restDaysPerWeek);
    // Kept apart from the list itself, so that StudyPageHtml can tell a section nobody asked for,
    // which it leaves out, from one that found nothing, which it shows with a sentence.
    page.hasSets = options.sets;
    if (options.sets) page.sets = StudiedSets(request, db);
    page.hasQuestions = options.questions;
    if (options.questions) page.questions = WeakQuestions(request, db);
    return page;
}

// Computes the report's figures first and leaves the rest to the overload above. Nothing is caught
// here, so an exception from Compute reaches the caller and no page is returned.
StudyPage ComputeStudyPage(const AnalysisRequest& request, const sqliteplus::StatementPtr& db,
                           const StudyPageOptions& options, int goalMinutes, int restDaysPerWeek,
                           int64_t now) {
    // One object serves both steps: the generator gets its address before Compute runs, and the
    // history then receives the same object. It must live until the second call returns, and
    // Compute has to come first.
    SharedAnswers answers;
    ReportGenerator generator;
    generator.diagnostics = nullptr;
    generator.sharedAnswers = &answers;
    const ReportFigures figures = generator.Compute(request, db);
    return ComputeStudyPage(request, db, figures, options, goalMinutes, restDaysPerWeek, now,
                            &answers);
}

// Only puts text together and reads no database, so the same page and pictures give the same HTML.
// Text added here must be escaped, unless it is fixed or is already markup.
std::string StudyPageHtml(const StudyPage& page, const StudyPagePictures& pictures) {
    // Built and escaped once, then used in both the title and the heading. The times are cut to
    // their low 32 bits, as in the statements' period condition.
    const std::string period = EscapeHtmlText(FormatDateTime(detail::Low32(page.start)) + " から " +
                                              FormatDateTime(detail::Low32(page.end)) + " まで");
    std::string html = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Stands ahead of the <style> element, since a policy in a meta element governs only what
    // follows it. The policy's single quotes fit within the attribute's double ones.
    html += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + ContentSecurityPolicy() +
            "\">\n";
    html += "<meta name=\"referrer\" content=\"no-referrer\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>学習の記録 " + period + "</title>\n";
    // Nothing may be added between the tags and kStyle, not even a line break: the hash in the
    // policy would no longer match and the browser would ignore the style sheet.
    html += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
    html += "<header>\n<h1>学習の記録</h1>\n<p class=\"period\">" + period + "</p>\n</header>\n";
    html += "<main>\n<section id=\"report\">\n<h2>学習レポート</h2>\n";
    // Goes in without escaping, so BuildClipboardText must deliver finished HTML; escaping it here
    // would show its tags as text.
    html += page.clipboardText;
    html += "</section>\n<section id=\"calendar\">\n";
    html += fmt::format("<h2>学習カレンダー {}年</h2>\n", page.calendarYear);
    // Two cases are told apart: no calendar was computed for the year, or there is one but its
    // picture could not be used. The prefixes given here and for the charts must differ, as they
    // keep the two pictures' ids apart.
    html += page.calendar
                ? Figure(pictures.calendarSvg, "calendar-", "カレンダーを描けませんでした。")
                : "<p class=\"missing\">この年のカレンダーはありません。</p>\n";
    html += "</section>\n<section id=\"charts\">\n<h2>学習グラフ</h2>\n";
    html += Figure(pictures.chartsSvg, "charts-", "グラフを描けませんでした。");
    html += "</section>\n";
    if (page.hasSets)
        html += "<section id=\"sets\">\n<h2>問題集ごとの学習</h2>\n" + SetsTable(page.sets) +
                "</section>\n";
    if (page.hasQuestions)
        html += "<section id=\"questions\">\n<h2>苦手な問題</h2>\n" +
                QuestionsTable(page.questions) + "</section>\n";
    html += "</main>\n<footer>OrvTamo で作成</footer>\n</body>\n</html>\n";
    return html;
}

// Goes by the ending alone and does not look at the file: "page.HTM" is accepted, "page.html.txt"
// and "page" are not.
bool IsStudyPageName(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A slash behind the last dot means that the dot belongs to a folder, as in "notes.html/page",
    // and the name itself has no ending.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string suffix = path.substr(dot + 1);
    // Lowers the letters A to Z only, independent of the locale; other bytes, those of Japanese
    // names included, stay as they are.
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return suffix == "html" || suffix == "htm";
}

}  // namespace report
