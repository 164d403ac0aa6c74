// Reading Wine's text registry files (user.reg, system.reg).
//
// The format, as the Wine server writes and reads it:
//
//   WINE REGISTRY Version 2                   first line, exactly; else nothing loads
//   ;; All keys relative to \\User\\S-1-5-21-...
//   #arch=win64
//
//   [Software\\Vendor\\Product\\config] 1700000000   key path, then its time
//   #time=1d9...                              key options
//   "database-path"="C:\\Users\\me\\x.db"     REG_SZ
//   @="..."                                   the key's unnamed value
//   "p"=str(2):"%HOME%\\x"                    REG_EXPAND_SZ (str(7): multi-string)
//   "n"=dword:00000001
//   "b"=hex(1):41,00,42,00,\                  any type as bytes, continued on
//     00,00                                   the next line after a backslash
//
// Key paths and value names compare without regard to letter case.  Names
// and string data use escapes: \\ \" \a \b \e \f \n \r \t \v, \x followed
// by one to four hex digits (one UTF-16 unit; Wine writes \x for every
// unit beyond ASCII), and \ followed by one to three octal digits.  Any
// other escaped character stands for itself.  Bytes beyond ASCII outside
// escapes are read as UTF-8 (a byte that is not part of a valid sequence
// stands for the character of its own value).  A line the format does not
// allow is skipped, as Wine skips it; a malformed value removes any earlier
// value of that name, as in Wine.  Data of string types keep their
// terminating NUL unit, so a value's size is (length + 1) * 2 bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace app {

inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;

struct WineRegistryValue {
    uint32_t type = kRegNone;
    std::string bytes;  // the data as the registry holds it (UTF-16LE for strings)
};

// Values by case-folded name ("" is the unnamed value), keys by case-folded
// path ("software\\vendor\\product").
using WineRegistryKey = std::map<std::string, WineRegistryValue>;
using WineRegistryKeys = std::map<std::string, WineRegistryKey>;

// Parses the text of a registry file, keeping only the keys whose path is
// `under` or lies below it (all keys when `under` is empty).  Returns false
// (and no keys) when the text is not a Wine registry file.
bool parseWineRegistry(std::string_view text, std::string_view under, WineRegistryKeys& keys);

// Case folding of key paths and value names (ASCII letters).
std::string foldRegistryName(std::string_view name);

// UTF-16 units of string data, up to the first NUL, as UTF-8.
std::string utf16ToUtf8(std::u16string_view units);

}  // namespace app
