#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "Values/ModelEnums.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// One extra editor window (every window but the main one) as "OpenWindows.json" lists it, so
// that it opens again at the next start with its own recovery folder.
struct SavedWindow {
    Uuid id;  // names the window's recovery folder
    Workspace workspace = Workspace::video;
    friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};
void to_json(Json& j, const SavedWindow& v);
void from_json(const Json& j, SavedWindow& v);

struct SavedWindowSet {
    static constexpr const char* kFileName = "OpenWindows.json";
    static constexpr std::int64_t kMaxBytes = 32'000;
    static constexpr const char* kTooLargeMessage = "로컬 작업 파일이 너무 큽니다.";
    // A list longer than this reopens nothing: with the main window it would pass the limit.
    static constexpr std::size_t kMaxRows = 11;

    // The rows of the file; nothing when it is missing, too large or malformed (a row included).
    static std::optional<std::vector<SavedWindow>> read(const std::filesystem::path& folder);
    // Creates the folder when missing and replaces the file in one step; errors pass through.
    static void write(const std::filesystem::path& folder, const std::vector<SavedWindow>& rows);
};

}  // namespace kavri
