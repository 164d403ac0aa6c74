// The host program's registry key, read from the Wine prefix it runs in.
//
// Under Wine, HKEY_CURRENT_USER lives in the text file $WINEPREFIX/user.reg
// (prefix ~/.wine when WINEPREFIX is unset).  HostRegistry reads that file
// once, when a key is opened, and keeps the values of the key and its
// subkeys.  It never writes the file and never creates a key: the Wine
// server owns the file while it runs, and the host's key is only read.
// open() with `create` set therefore behaves as if the key had been created
// empty when it is absent: a key is held and every value reads as absent.
//
// String values (REG_SZ, REG_EXPAND_SZ, in any of Wine's notations) are
// read as the registry would hand them to a buffer of 1024 bytes: a value
// of more than 511 UTF-16 units (1024 bytes with its terminator) reads as
// absent; the text ends at its first NUL.  Values of other types read as
// absent.  Key paths and value names compare without regard to letter case.
//
// The database path the host stores is a Windows path; getDatabasePath()
// gives it as a Unix path (see toUnixPath).
#pragma once

#include <string>

#include "app/wine_registry.h"

namespace app {

enum class RegistryRoot { CurrentUser };

inline constexpr const char* kHostVendor = "Quenby Presents";
inline constexpr const char* kHostProduct = "ORV7";
inline constexpr const char* kConfigSubkey = "config";
inline constexpr const char* kUserSubkey = "settings\\1";
inline constexpr const char* kDatabasePathValue = "database-path";
inline constexpr const char* kLastSectionValue = "last-section";
inline constexpr const char* kUserNameValue = "user-name";

// Longest key path open() accepts, in characters.
inline constexpr std::size_t kRegistryPathLimit = 259;
// Largest value data readString accepts, in bytes (UTF-16 with terminator).
inline constexpr std::size_t kRegistryValueBytes = 1024;

class HostRegistry {
  public:
    // The prefix from $WINEPREFIX, or ~/.wine.
    HostRegistry();
    explicit HostRegistry(std::string winePrefix);
    static std::string defaultWinePrefix();

    // Holds the key `path` (relative to `root`) when user.reg has it or has
    // a key below it.  Otherwise, with `create`, holds it as an empty key
    // (nothing is written) and returns true; without, holds no key and
    // returns false.  A path longer than kRegistryPathLimit, or an unreadable
    // or malformed user.reg, counts as an absent key.
    bool open(const std::string& path, RegistryRoot root, bool create);
    // open("Software\" + vendor + "\" + product, CurrentUser, create).
    bool openSoftwareKey(const std::string& vendor, const std::string& product, bool create);
    void close();
    bool isOpen() const { return held_; }

    // The string value `valueName` ("" for the key's unnamed value) of
    // `subkey` ("" for the held key itself): true and the text in `out`, or
    // false and `defaultText` in `out`.
    bool readString(const std::string& subkey, const std::string& valueName,
                    const std::string& defaultText, std::string& out) const;
    std::string getString(const std::string& subkey, const std::string& valueName,
                          const std::string& defaultText) const;

    // config\database-path as a Unix path; empty when absent.
    std::string getDatabasePath() const;
    // settings\1\user-name; empty when absent.
    std::string getDefaultUserName() const;
    // config\last-section; empty when absent.
    std::string getLastSection() const;

    // A Windows path of this prefix as a Unix path: "C:\dir\file" goes
    // through $WINEPREFIX/dosdevices/c: with every component matched to the
    // existing names without regard to letter case.  Any other path (a Unix
    // path, a relative one) is returned as it is.
    std::string toUnixPath(const std::string& hostPath) const;

    const std::string& winePrefix() const { return prefix_; }

  private:
    std::string prefix_;
    bool held_ = false;
    std::string keyPath_;  // case-folded
    WineRegistryKeys keys_;
};

}  // namespace app
