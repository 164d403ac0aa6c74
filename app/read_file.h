// Reading a whole settings or registry file.
//
// The file is opened without blocking and must be a regular file, so that a
// FIFO put in its place is refused instead of waiting for a writer.  A
// character device (/dev/null) reads as empty without being read: its bytes
// are not a file's, and some never end (/dev/zero).
#pragma once

#include <string>

namespace app {

// The whole file at `path` into `out`.  False, with why in `reason` ("it is
// a folder", the system's text), when it exists but cannot be read as a
// file; a missing file (also one below a regular file) reads as empty,
// with `exists` false.
bool readWholeFile(const std::string& path, std::string& out, bool& exists,
                   std::string* reason = nullptr);

}  // namespace app
