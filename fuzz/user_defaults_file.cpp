// The user's settings file with arbitrary content: every key reads as the file holds it (or
// nothing when the file is not a JSON object), and a write keeps every other key and reads back.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/UserDefaults.hpp"
#include "support/ScratchFiles.hpp"

namespace {

using kavri::Json;

constexpr const char* kWrittenKey = "fuzz.written";
constexpr std::size_t kKeysChecked = 32;

// What the file holds as the settings object; empty when it is not one.
Json expectedValues(std::string_view text) {
    try {
        Json parsed = kavri::json::parse(text, kavri::UserDefaults::kMaximumValueDepth + 1);
        return parsed.is_object() ? parsed : Json::object();
    } catch (const kavri::UserFacingError&) {
        return Json::object();
    }
}

void requireSameKeys(const kavri::FileUserDefaults& defaults, const Json& expected) {
    std::size_t checked = 0;
    for (const auto& [key, value] : expected.items()) {
        if (++checked > kKeysChecked) break;
        if (key == kWrittenKey) continue;
        const std::optional<Json> read = defaults.value(key);
        if (!read || *read != value) std::abort();
        (void)defaults.get<double>(key);
        (void)defaults.get<std::string>(key);
        (void)defaults.get<std::vector<std::int64_t>>(key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = kavri::fuzzing::scratchFolder() / "Defaults.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    const Json expected = expectedValues(text);

    kavri::FileUserDefaults defaults(file);
    requireSameKeys(defaults, expected);
    if (!defaults.setValue(kWrittenKey, Json::array({1, "가", nullptr}))) std::abort();

    kavri::FileUserDefaults reread(file);
    requireSameKeys(reread, expected);
    if (reread.value(kWrittenKey) != Json::array({1, "가", nullptr})) std::abort();
    if (!reread.remove(kWrittenKey) || kavri::FileUserDefaults(file).value(kWrittenKey)) std::abort();
    return 0;
}
