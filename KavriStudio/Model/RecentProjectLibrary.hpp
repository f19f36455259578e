#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// One row of the recent projects list. A row is identified by its standardized document path,
// so one project saved as two documents has two rows.
struct RecentProject {
    Uuid projectID;
    Text name;
    Workspace workspace = Workspace::image;
    std::string url;  // the document's standardized path ("file://" URL text in the file)
    Date opened;

    friend bool operator==(const RecentProject&, const RecentProject&) = default;
};

void to_json(Json& j, const RecentProject& v);
void from_json(const Json& j, RecentProject& v);

// The list of recently opened or saved documents in "RecentProjects.json", newest first. It keeps
// no cache: every call reads the file again.
struct RecentProjectLibrary {
    static constexpr std::size_t kMaxRows = 12;
    static constexpr std::int64_t kMaxBytes = 1'000'000;

    std::string url;  // path of "RecentProjects.json"

    // The rows of the file, newest first, at most 12. A missing, oversized or malformed file (one
    // bad row included) gives an empty list; rows that do not name a local file are left out.
    std::vector<RecentProject> load() const;

    // Puts the document at the front (dropping its earlier row and the row of `replacedURL`),
    // keeps 12 rows, writes the file atomically and returns the new list. Throws when the
    // folder or the file cannot be written.
    std::vector<RecentProject> record(const StudioProject& project, const std::string& documentURL,
                                      const std::optional<std::string>& replacedURL = std::nullopt,
                                      Date now = Date::now()) const;
};

inline constexpr const char* kRecentProjectsFileName = "RecentProjects.json";
inline constexpr const char* kRecentProjectsTooLargeMessage = "최근 프로젝트 목록이 너무 큽니다.";

}  // namespace kavri
