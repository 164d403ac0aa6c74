// Writing a file the program produces (a settings save, the study history's
// CSV, a picture of the charts; a test's or the demo's SQLite 2 database), by
// one rule for all of them: what the path names decides how it is written.
//
// - Nothing yet, or a regular file (through any symbolic links): the new
//   bytes go to a fresh temporary file in the target's folder
//   (".<name>.XXXXXX"), flushed to disk and renamed over the target.
//   rename() within one file system is atomic: a reader, or the next run
//   after a crash, finds either the old file whole or the new one whole.
//   The old file is never opened for writing.  A target reached through a
//   symbolic link (a dangling one included) is replaced or created where the
//   link points, so the link stays.  The new file keeps the old one's
//   permission bits (a new file gets 0666 less the umask).  A file the
//   process may not write (a read-only file) is left as it is and the
//   replacement fails, as a write in place would.
// - A FIFO, a character device (a terminal, /dev/null) or a socket, also
//   through links (/dev/stdout): opened and written straight into, as a
//   shell's redirection does; never renamed over, never removed.  A failed
//   write (a full device) fails the call.  A FIFO without a reader waits for
//   one, as the shell does.  The same holds for the regular file the
//   process's standard output or error already writes to (/dev/stdout
//   redirected to a file), which a rename would cut off from that stream.
// - Anything else (a folder, a block device): refused, nothing touched.
//
// "-" names standard output for the outputs the command line writes; at
// most one output of a run may go there (writeOutput, standardOutputOptions).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace files {

// Returns false, with the reason in `error` as one line, when any step
// fails; a temporary file is then removed and a replaced target is as it
// was.
bool replaceFileContents(const std::string& path, const std::string& bytes,
                         std::string* error = nullptr);

// The extension of the file name in `path`, in lower case ("csv" of
// "Week.CSV"); empty without one.  Output formats are chosen by it.
std::string lowerExtension(const std::string& path);

// The name of standard output among output file names.
inline constexpr const char* kStandardOutputName = "-";
bool namesStandardOutput(const std::string& path);

// Writes `bytes` to standard output when `path` is "-", else by
// replaceFileContents.
bool writeOutput(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The options, among `outputs` (an option's name and the file given to it,
// if any), whose file is "-".  More than one is a usage error: say it with
// standardOutputConflict.
using NamedOutput = std::pair<std::string, std::optional<std::string>>;
std::vector<std::string> standardOutputOptions(const std::vector<NamedOutput>& outputs);
std::string standardOutputConflict(const std::vector<std::string>& options);

}  // namespace files
