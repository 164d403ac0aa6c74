// Where the program finds itself and its settings file.
//
// option.ini lives beside the executable when that folder is writable and
// is not where the project was installed (a portable copy, a build tree).
// Otherwise it lives in the user's configuration folder,
// $XDG_CONFIG_HOME/orvtamo/ (~/.config/orvtamo/ when the variable is unset,
// empty or not an absolute path), so an installed program keeps its history
// between runs and never writes into its own folder (/usr/bin), whoever
// runs it.
//
// An installed program is recognised by its folder: the one the build
// installs its programs into (the install prefix's bin/), or any bin folder
// of an installed tree (the package, also unpacked elsewhere; cmake
// --install with another prefix), which holds the licence where the
// installation puts it (../share/doc/orvtamo/copyright from bin/).
#pragma once

#include <string>

namespace app {

inline constexpr const char* kSettingsFileName = "option.ini";

// The user's home folder: $HOME, else the password database's entry, else "/".
std::string homeDirectory();

// The folder holding the running executable (from /proc/self/exe), ending
// in '/'; empty if it cannot be found.
std::string executableDirectory();

// The user's configuration folder, without creating it: $XDG_CONFIG_HOME/
// or ~/.config/ (when the variable is unset, empty or not an absolute path),
// ending in '/'.
std::string userConfigHome();

// The user's configuration folder for this program, without creating it:
// $XDG_CONFIG_HOME/orvtamo/ or ~/.config/orvtamo/, ending in '/'.
std::string userConfigDirectory();

// mkdir -p with mode 0700 for the folders it creates; false when `dir` is
// not a folder afterwards.
bool makeDirectories(const std::string& dir);

// Whether `exeDir` is a folder the project was installed into (see above).
bool isInstalledDirectory(const std::string& exeDir);

// The settings file for an executable in `exeDir`: "option.ini" there if
// the folder is writable and not installed, else in userConfigDirectory(),
// which is not created here: the first save does that (makeDirectories), so
// that a program that only reads its settings leaves no trace.
std::string settingsFilePath(const std::string& exeDir);
inline std::string settingsFilePath() { return settingsFilePath(executableDirectory()); }

}  // namespace app
