// The executable's folder and the settings file's place (see paths.h).
#include "app/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "model/program.h"

namespace app {
namespace {

// Works out the program's folders from the environment, the password database and /proc, and picks
// the settings file's place from them. settingsFilePath tests for an installed folder and for
// write access before it falls back to userConfigDirectory, which builds on userConfigHome and
// homeDirectory. File names are simply appended, so withSlash closes a folder first.
std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

bool makeDirectories(const std::string& dir) {
    // Starts at 1 so that a leading slash does not yield an empty name. For "/a/b" the folders
    // made are "/a" at pos 2 and "/a/b" at pos 4.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/') {
            std::string part = dir.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    // EEXIST is also reported for a plain file, so this final stat decides.
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string executableDirectory() {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // readlink cuts a long target without an error, so a completely filled buffer may be
        // truncated and is read again at twice the size.
        if (static_cast<size_t>(n) < buf.size()) {
            std::string_view path(buf.data(), static_cast<size_t>(n));
            size_t slash = path.rfind('/');
            if (slash == std::string_view::npos) return {};
            return std::string(path.substr(0, slash + 1));
        }
        buf.resize(buf.size() * 2);
    }
}

std::string userConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    return withSlash((xdg && xdg[0] == '/') ? std::string(xdg) : homeDirectory() + "/.config");
}

std::string userConfigDirectory() { return withSlash(userConfigHome() + model::kProgramName); }

bool isInstalledDirectory(const std::string& exeDir) {
    if (exeDir.empty()) return false;
    if (withSlash(exeDir) == withSlash(ORV_INSTALL_BINDIR)) return true;
    struct stat st {};
    return ::stat((withSlash(exeDir) + ORV_INSTALLED_MARK).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

std::string settingsFilePath(const std::string& exeDir) {
    if (!exeDir.empty() && !isInstalledDirectory(exeDir) && ::access(exeDir.c_str(), W_OK) == 0)
        return withSlash(exeDir) + kSettingsFileName;
    return userConfigDirectory() + kSettingsFileName;
}

}  // namespace app
