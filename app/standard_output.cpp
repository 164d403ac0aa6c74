// See standard_output.h.
#include "app/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {

bool finishStandardOutput(const char* program) {
    // Cleared first because the stream's error flag may stem from an earlier write: if this flush
    // succeeds, errno stays 0 and no reason is printed.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return true;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output%s%s\n", program, error ? ": " : "",
                 error ? std::strerror(error) : "");
    return false;
}

}  // namespace app
