// A Wine prefix made by a test: user.reg with given text, drive_c and the
// dosdevices/c: link to it.
#pragma once

#include <filesystem>
#include <string>

#include "support/fixtures.h"

namespace testsupport {

namespace fs = std::filesystem;

class WinePrefix {
  public:
    WinePrefix() {
        fs::create_directories(root() / "drive_c");
        fs::create_directories(root() / "dosdevices");
        fs::create_directory_symlink("../drive_c", root() / "dosdevices" / "c:");
    }
    fs::path root() const { return dir_.path() / "prefix"; }
    fs::path userReg() const { return root() / "user.reg"; }
    fs::path driveC() const { return root() / "drive_c"; }
    void writeUserReg(const std::string& body) const {
        testsupport::writeFile(userReg(),
                               "WINE REGISTRY Version 2\n;; All keys relative to "
                               "\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n" +
                                   body);
    }
    // A file below drive_c (folders created), holding `bytes`.
    fs::path makeFile(const std::string& relative, const std::string& bytes = "x") const {
        fs::path path = driveC() / relative;
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, bytes);
        return path;
    }

  private:
    testsupport::TempDir dir_;
};

// The host key's section line as Wine writes it.
inline std::string hostKey(const std::string& subkey) {
    return "\n[Software\\\\Quenby Presents\\\\ORV7\\\\" + subkey +
           "] 1700000000\n#time=1d9a0b0c0d0e0f0\n";
}

}  // namespace testsupport
