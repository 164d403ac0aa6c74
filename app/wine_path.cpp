// mapWindowsPath (see wine_path.h).
#include "app/wine_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/wine_registry.h"

namespace app {
namespace {

// Turns a Windows drive path into a Unix path in two passes. mapWindowsPath() first splits the
// text and resolves dots without looking at the disk, then walks down from the drive link, trying
// each component with exists() and, failing that, findFolded(). After the first component without
// a match it stops searching and appends the rest. exists() uses lstat, so a link counts as an
// entry even when its target is gone.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` but for letter case; the
// first in name order when several do.  Empty when none does.
std::string findFolded(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    const std::string wanted = foldRegistryName(name);
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(d)) {
        if (foldRegistryName(entry->d_name) == wanted) matches.emplace_back(entry->d_name);
    }
    ::closedir(d);
    if (matches.empty()) return {};
    // readdir gives names in no fixed order; taking the smallest makes the choice repeatable.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool isWindowsDrivePath(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string mapWindowsPath(const std::string& winePrefix, const std::string& path) {
    if (!isWindowsDrivePath(path)) return path;

    // The components, with "." and ".." resolved by name.
    std::vector<std::string> parts;
    // Skips the letter and colon, so "C:a" is read from the drive's root just like "C:\a".
    size_t start = 2;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // At the root ".." has nothing to remove and is dropped: "C:\..\a" becomes just "a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }

    char drive = path[0];
    if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
    std::string current = winePrefix + "/dosdevices/" + drive + ":";
    bool matching = exists(current);
    for (const std::string& part : parts) {
        std::string name = part;
        if (matching && !exists(current + "/" + part)) {
            std::string found = findFolded(current, part);
            if (found.empty()) {
                matching = false;
            } else {
                name = found;
            }
        }
        current += "/" + name;
    }
    // For a bare drive the slash makes the path name the folder behind the link.
    if (parts.empty()) current += "/";

    std::error_code ec;
    // This check follows links, unlike the helper above, so a dangling link skips canonical() and
    // comes back unresolved.
    if (matching && std::filesystem::exists(current, ec)) {
        auto canonical = std::filesystem::canonical(current, ec);
        if (!ec) return canonical.string();
    }
    return current;
}

}  // namespace app
