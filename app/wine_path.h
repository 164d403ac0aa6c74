// Windows paths of a Wine prefix as Unix paths.
//
// A path "X:\a\b" (either slash) names $prefix/dosdevices/x:/a/b, where
// dosdevices/x: is Wine's link to the drive's folder.  Windows names are
// not case-sensitive, Unix names are: each component is matched against
// the existing entries of its folder, the exact name first, then a name
// equal but for letter case (ASCII letters).  "." and ".." are resolved by
// name as Windows does.  A component that matches nothing is kept as
// written, and so is everything below it.  A path that exists comes back
// with its links resolved (the drive link included).
#pragma once

#include <string>

namespace app {

// Whether `path` starts with a drive letter and a colon.
bool isWindowsDrivePath(const std::string& path);

// The Unix form of the drive path `path` in the prefix `winePrefix`; any
// path without a drive letter is returned unchanged.
std::string mapWindowsPath(const std::string& winePrefix, const std::string& path);

}  // namespace app
