// The two ways a run of orvtamo-report ends early: a usage error (exit
// status 2: the command line asks for something it cannot have) or a
// failure (exit status 1: the database, the analysis, an output or the
// settings file).  Each carries its one line, which main writes to standard
// error after the program's name.
#pragma once

#include <stdexcept>

namespace cli {

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace cli
