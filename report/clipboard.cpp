// The clipboard text and the copy-time history (see clipboard.h).
#include "report/clipboard.h"

#include <algorithm>

#include "report/html_text.h"

namespace report {
namespace {

constexpr const char* kLinkLine =
    "<a href=\"https://orvalis.example/\" target=\"_top\">英単語学習ソフト Orvalis</a>\r\n";

}  // namespace

std::string BuildClipboardText(const std::string& report) {
    // Only the report is escaped; the link line has to stay markup to work as a link.
    return "<pre>\n" + std::string(kLinkLine) + EscapeHtmlText(report) + "</pre>\n";
}

std::vector<int32_t> CopyHistoryFromSlots(const CopyHistorySlots& slots) {
    std::vector<int32_t> history;
    for (int32_t entry : slots)
        if (entry > 0) history.push_back(entry);
    return history;
}

// Entries past the last slot are left out, so a list that is too long loses its oldest.
CopyHistorySlots CopyHistoryToSlots(const std::vector<int32_t>& history) {
    CopyHistorySlots slots;
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
        slots[slot] = slot < history.size() ? history[slot] : -1;
    return slots;
}

// The new entry goes in front before the list is cut, so a full list gives up its last entry. A
// time already present is added again.
void RecordCopyTime(std::vector<int32_t>& history, int32_t periodEnd) {
    history.insert(history.begin(), periodEnd);
    if (history.size() > static_cast<std::size_t>(kCopyHistorySize))
        history.resize(kCopyHistorySize);
}

CopyHistorySlots ApplyCopyHistoryChanges(const CopyHistorySlots& slots,
                                         const std::vector<CopyHistoryChange>& changes) {
    // Order matters: a Record on a full list pushes out the oldest entry, and a later Delete does
    // not bring it back.
    std::vector<int32_t> history = CopyHistoryFromSlots(slots);
    for (const CopyHistoryChange& change : changes) {
        if (change.kind == CopyHistoryChange::Kind::Record) {
            RecordCopyTime(history, change.time);
        } else if (auto it = std::find(history.begin(), history.end(), change.time);
                   it != history.end()) {
            // The search runs from the front, so deleting 50 from 50, 40, 50 leaves 40, 50.
            history.erase(it);
        }
    }
    return CopyHistoryToSlots(history);
}

}  // namespace report
