// libFuzzer target: the reader of Wine's registry files over arbitrary
// text.  Every input must parse (or be refused as not a registry file)
// without a crash, a hang or unbounded memory; the sanitizers catch the
// rest.  The host's values are then read as HostRegistry reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/wine_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    app::WineRegistryKeys keys;
    app::parseWineRegistry(text, "", keys);
    if (app::parseWineRegistry(text, "Software\\Quenby Presents\\ORV7", keys)) {
        for (const auto& [path, key] : keys) {
            for (const auto& [name, value] : key) {
                std::u16string units;
                for (size_t i = 0; i + 1 < value.bytes.size(); i += 2)
                    units += static_cast<char16_t>(static_cast<uint8_t>(value.bytes[i]) |
                                                   static_cast<uint8_t>(value.bytes[i + 1]) << 8);
                app::utf16ToUtf8(units);
            }
        }
    }
    return 0;
}
