// The names by which app/settings.cpp and orvtamo-report still reach the one
// rule of every output file, which lives in files/replace_file.h (below db/,
// whose SQLite 2 writer follows it too).  One implementation; new code
// includes files/replace_file.h and says files::.
#pragma once

#include "files/replace_file.h"

namespace app {

using files::kStandardOutputName;
using files::lowerExtension;
using files::NamedOutput;
using files::namesStandardOutput;
using files::replaceFileContents;
using files::standardOutputConflict;
using files::standardOutputOptions;
using files::writeOutput;

}  // namespace app
