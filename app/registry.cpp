// HostRegistry over Wine's user.reg (see registry.h).
#include "app/registry.h"

#include <cstdlib>

#include "app/paths.h"
#include "app/read_file.h"
#include "app/wine_path.h"

namespace app {
namespace {

std::string userRegistryFile(const std::string& prefix) { return prefix + "/user.reg"; }

}  // namespace

HostRegistry::HostRegistry() : prefix_(defaultWinePrefix()) {}

HostRegistry::HostRegistry(std::string winePrefix) : prefix_(std::move(winePrefix)) {}

std::string HostRegistry::defaultWinePrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix && *prefix) return prefix;
    return homeDirectory() + "/.wine";
}

// Any key held before is dropped first, even if this call then fails. The file is read here once;
// later lookups use only keys_.
bool HostRegistry::open(const std::string& path, RegistryRoot, bool create) {
    close();
    bool found = false;
    if (path.size() <= kRegistryPathLimit) {
        std::string text;
        bool exists = false;
        // A missing file makes readWholeFile succeed with empty text, hence the separate test of
        // `exists`.
        if (readWholeFile(userRegistryFile(prefix_), text, exists) && exists &&
            parseWineRegistry(text, path, keys_))
            found = !keys_.empty();
    }
    // Drops whatever a failed parse may have stored, so a key held only through `create` has no
    // values.
    if (!found) keys_.clear();
    if (found || create) {
        held_ = true;
        // readString looks up keys_ by this path, so it must be folded the same way as the subkey
        // names joined to it.
        keyPath_ = foldRegistryName(path);
    }
    return found || create;
}

bool HostRegistry::openSoftwareKey(const std::string& vendor, const std::string& product,
                                   bool create) {
    return open("Software\\" + vendor + "\\" + product, RegistryRoot::CurrentUser, create);
}

void HostRegistry::close() {
    held_ = false;
    keyPath_.clear();
    keys_.clear();
}

// `out` gets the default before any test, so each early return leaves it there. The subkey is
// folded and joined to keyPath_ with a backslash, while an empty one selects the held key itself.
bool HostRegistry::readString(const std::string& subkey, const std::string& valueName,
                              const std::string& defaultText, std::string& out) const {
    out = defaultText;
    if (!held_) return false;
    std::string path = subkey.empty() ? keyPath_ : keyPath_ + "\\" + foldRegistryName(subkey);
    auto key = keys_.find(path);
    if (key == keys_.end()) return false;
    auto value = key->second.find(foldRegistryName(valueName));
    if (value == key->second.end()) return false;
    const WineRegistryValue& v = value->second;
    if (v.type != kRegSz && v.type != kRegExpandSz) return false;
    // The limit is inclusive: 1024 bytes are accepted, and more makes the value read as absent,
    // not cut short.
    if (v.bytes.size() > kRegistryValueBytes) return false;
    std::u16string units;
    // Joins bytes in pairs, low byte first: 0xE9 0x00 gives 0x00E9. Without the unsigned casts, a
    // signed char 0xE9 would extend into the high byte and give 0xFFE9. A leftover odd byte at the
    // end is ignored.
    for (size_t i = 0; i + 1 < v.bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(v.bytes[i]) |
                                       (static_cast<unsigned char>(v.bytes[i + 1]) << 8));
    }
    out = utf16ToUtf8(units);
    return true;
}

// The result of readString is dropped, so a caller cannot tell an absent value from one equal to
// the default; readString itself tells them apart.
std::string HostRegistry::getString(const std::string& subkey, const std::string& valueName,
                                    const std::string& defaultText) const {
    std::string out;
    readString(subkey, valueName, defaultText, out);
    return out;
}

std::string HostRegistry::getDatabasePath() const {
    return toUnixPath(getString(kConfigSubkey, kDatabasePathValue, ""));
}

std::string HostRegistry::getDefaultUserName() const {
    return getString(kUserSubkey, kUserNameValue, "");
}

std::string HostRegistry::getLastSection() const {
    return getString(kConfigSubkey, kLastSectionValue, "");
}

std::string HostRegistry::toUnixPath(const std::string& hostPath) const {
    return mapWindowsPath(prefix_, hostPath);
}

}  // namespace app
