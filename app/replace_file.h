// Replacing a file's contents without ever leaving half a file behind.
//
// The new bytes are written to a fresh temporary file in the same folder as
// the target (".<name>.XXXXXX"), flushed to disk and renamed over the
// target.  rename() within one file system is atomic: a reader, or the next
// run after a crash, finds either the old file whole or the new one whole.
// The old file is never opened for writing.  A target reached through a
// symbolic link is replaced where the link points, so the link stays.  The
// new file keeps the old one's permission bits (a new file gets 0666 less
// the umask).  A target the process may not write (a read-only file) is
// left as it is and the replacement fails, as a write in place would.
#pragma once

#include <string>

namespace app {

// Returns false, with the reason in `error`, when any step fails; the
// temporary file is then removed and the target is as it was.
bool replaceFileContents(const std::string& path, const std::string& bytes,
                         std::string* error = nullptr);

}  // namespace app
