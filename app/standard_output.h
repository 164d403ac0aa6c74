// The end of a program's standard output.  Text goes there through stdio
// (and iostream, which shares its buffer); a write that fails, for a full
// disk or a broken pipe, may only show when the buffer is flushed.  Every
// program checks once, before it exits, so that such a failure is one line
// and exit 1 instead of a quiet success.  (A reader that closed the pipe on
// purpose, as `| head` does, ends the program by SIGPIPE before this.)
#pragma once

namespace app {

// Flushes standard output; false, after one line "PROGRAM: cannot write to
// standard output: REASON" on standard error, when anything written there
// was lost.
bool finishStandardOutput(const char* program);

}  // namespace app
