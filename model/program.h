// Facts of the program itself that both library lines need: report/ (the
// clipboard's copy-time history) and app/ (the settings that keep it, the
// configuration folder, the window's caption) stand beside each other, so
// their one home is here, below both.
#pragma once

namespace model {

// The program's name: its file name, its configuration folder's name and the
// caption of its message boxes.
inline constexpr const char* kProgramName = "orvtamo";

// How many copy times the clipboard's history keeps, and so how many slots
// option.ini holds for it.
inline constexpr int kCopyHistorySize = 10;

}  // namespace model
