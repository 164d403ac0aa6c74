// Where the program finds itself and its settings file.
//
// option.ini lives beside the executable when that folder is writable (a
// portable install, a build tree).  Otherwise it lives in the user's
// configuration folder, $XDG_CONFIG_HOME/orvtamo/ (~/.config/orvtamo/ when
// the variable is unset, empty or not an absolute path), so an installed
// program keeps its history between runs.
#pragma once

#include <string>

namespace app {

inline constexpr const char* kSettingsFileName = "option.ini";

// The user's home folder: $HOME, else the password database's entry, else "/".
std::string homeDirectory();

// The folder holding the running executable (from /proc/self/exe), ending
// in '/'; empty if it cannot be found.
std::string executableDirectory();

// The user's configuration folder for this program, without creating it:
// $XDG_CONFIG_HOME/orvtamo/ or ~/.config/orvtamo/, ending in '/'.
std::string userConfigDirectory();

// The settings file for an executable in `exeDir`: "option.ini" there if
// the folder is writable, else in userConfigDirectory(), which is then
// created (mode 0700 for new folders) if missing.
std::string settingsFilePath(const std::string& exeDir);
inline std::string settingsFilePath() { return settingsFilePath(executableDirectory()); }

}  // namespace app
