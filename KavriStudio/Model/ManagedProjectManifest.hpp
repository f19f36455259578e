#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// One media copy made into a managed project folder.
struct ManagedCopyRecord {
    std::string source;         // standardized path of the copied file, links resolved
    std::int64_t size = -1;     // bytes of the copy when it was made; -1 when unknown
    std::optional<Date> modified;  // the source's modification date when copied
    std::string relativePath;   // of the copy in the project folder, joined by "/" ("영상/clip.mov")

    friend bool operator==(const ManagedCopyRecord&, const ManagedCopyRecord&) = default;
};

// The hidden manifest (".kavri-project.json") that ties a managed folder to its project and
// remembers where each copy came from. Written pretty-printed with sorted keys.
struct ManagedProjectManifest {
    static constexpr int kVersion = 1;
    static constexpr std::int64_t kMaxBytes = 10'000'000;

    std::int64_t version = kVersion;
    Uuid projectID;
    std::string documentName;                // file name of the document inside the folder
    std::optional<std::string> projectName;  // cleaned name of the last save; absent in older manifests
    std::optional<std::string> importedDocumentPath;  // the outside document the folder was made from
    std::vector<ManagedCopyRecord> copies;   // oldest first; only ever appended to

    friend bool operator==(const ManagedProjectManifest&, const ManagedProjectManifest&) = default;
};

inline constexpr const char* kManifestFileName = ".kavri-project.json";
inline constexpr const char* kManifestTooLargeMessage = "프로젝트 저장 정보가 너무 큽니다.";

void to_json(Json& j, const ManagedCopyRecord& v);
void from_json(const Json& j, ManagedCopyRecord& v);
void to_json(Json& j, const ManagedProjectManifest& v);
void from_json(const Json& j, ManagedProjectManifest& v);

}  // namespace kavri
