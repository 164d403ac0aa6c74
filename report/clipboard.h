// The report as it is shared: the text put on the clipboard for pasting
// into a web page, and the copy-time history that lets the next report
// start where the last shared one ended.  No window here: the analysis
// window and orvtamo-report both build on these.
//
// The clipboard text is, in this order: "<pre>\n"; a link line to the host
// program's web site ending in CR LF; the report with & < > escaped (so a
// question set called "A<B" pastes as text, not markup), its lines ending
// as they are given (CR LF for a report); "</pre>\n".
//
// The copy-time history is a list of moments (seconds since the epoch, 32
// bits), newest first, at most kCopyHistorySize entries, duplicates
// allowed.  Between runs it lives in kCopyHistorySize setting slots: slot 0
// the newest, -1 for a slot without an entry, and any value of 0 or below
// read as an empty slot.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/program.h"

namespace report {

using model::kCopyHistorySize;
using CopyHistorySlots = std::array<int32_t, kCopyHistorySize>;
// Slots without an entry.
inline constexpr CopyHistorySlots kEmptyCopyHistory = [] {
    CopyHistorySlots none;
    none.fill(-1);
    return none;
}();

// The clipboard text for `report`.
std::string BuildClipboardText(const std::string& report);

// The history held in `slots`: the values above 0, in slot order (gaps
// close up).
std::vector<int32_t> CopyHistoryFromSlots(const CopyHistorySlots& slots);
// The slots for `history`: entry n in slot n, -1 where the list is shorter.
CopyHistorySlots CopyHistoryToSlots(const std::vector<int32_t>& history);

// Records `periodEnd` as the newest entry; beyond kCopyHistorySize entries
// the oldest go.
void RecordCopyTime(std::vector<int32_t>& history, int32_t periodEnd);

// A change one program made to the history it read: a moment recorded, or
// an entry deleted.  A save applies a program's changes to the history as
// the settings file holds it then, so that what another program recorded
// meanwhile is kept.
struct CopyHistoryChange {
    enum class Kind { Record, Delete };
    Kind kind;
    int32_t time;
};
// `slots` with `changes` applied in order: Record as RecordCopyTime, Delete
// removing the newest entry of that time (if there is still one).
CopyHistorySlots ApplyCopyHistoryChanges(const CopyHistorySlots& slots,
                                         const std::vector<CopyHistoryChange>& changes);

}  // namespace report
