// Reading a whole settings or registry file.
//
// The file is opened without blocking and must be a regular file, so that a
// FIFO put in its place is refused instead of waiting for a writer.
#pragma once

#include <string>

namespace app {

// The whole file at `path` into `out`.  False when it exists but cannot be
// read (or is not a regular file); a missing file reads as empty, with
// `exists` false.
bool readWholeFile(const std::string& path, std::string& out, bool& exists);

}  // namespace app
