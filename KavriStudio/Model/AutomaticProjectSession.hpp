#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Ties an autosave's recovery copy to the project it belongs to. Locations are paths in memory
// and "file://" URL texts in the file ("projectURL", "recoveryURL", "projectID").
struct AutomaticProjectSession {
    static constexpr std::int64_t kMaxBytes = 1'000'000;

    std::optional<std::string> projectURL;  // the project's document; absent until it has one
    std::string recoveryURL;                // the recovery copy this record describes
    Uuid projectID;

    // Creates the destination's folder with its parents and replaces the file in one step with
    // the compact JSON of the record. File-system errors pass through.
    void write(const std::string& destination) const;

    // The record in the file, or nothing: a missing, oversized, irregular or malformed file
    // counts as no record and nothing is reported.
    static std::optional<AutomaticProjectSession> read(const std::string& path);
};

inline constexpr const char* kSessionRecordTooLargeMessage = "작업 복원 정보가 너무 큽니다.";
inline constexpr const char* kLastSessionFileName = "LastSession.json";

// "Recovery-" + the project's identifier + ".session.json": the latest record of that project.
std::string recoverySessionFileName(const Uuid& projectID);

void to_json(Json& j, const AutomaticProjectSession& v);
void from_json(const Json& j, AutomaticProjectSession& v);

}  // namespace kavri
