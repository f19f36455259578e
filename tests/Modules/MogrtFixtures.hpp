#pragma once

// Job folders of the template bridge written the way the studio and the Premiere plug-in write
// them, for the bridge, its import and its sheet.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Modules/MogrtBridge.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {

inline void writeText(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

inline MogrtBridgeJob sampleJob(const Uuid& projectID) {
    MogrtBridgeJob job;
    job.id = Uuid::random();
    job.projectID = projectID;
    job.name = "홍보 영상";
    job.templateName = "title.mogrt";
    job.originalTemplatePath = "/templates/title.mogrt";
    job.originalPresetPath = "/presets/alpha.epr";
    job.width = 1920;
    job.height = 1080;
    job.frameRate = 30;
    return job;
}

inline Json resultJson(const MogrtBridgeJob& job, const std::string& state, const std::string& message,
                       std::optional<std::string> outputFile = std::nullopt) {
    Json j{{"version", 1}, {"jobID", job.id.toString()}, {"projectID", job.projectID.toString()}, {"state", state},
           {"message", message}};
    if (outputFile) j["outputFile"] = *outputFile;
    return j;
}

// A job folder "KAVRI-MOGRT-<id>" inside `exchange` holding the job's "job.json" and, when given,
// "result.json".
inline std::filesystem::path writeJobFolder(const std::filesystem::path& exchange, const MogrtBridgeJob& job,
                                            const std::optional<Json>& result = std::nullopt) {
    const std::filesystem::path folder = exchange / ("KAVRI-MOGRT-" + job.id.toString());
    std::filesystem::create_directories(folder);
    writeText(folder / "job.json", json::writeDocument(json::encode(job)));
    if (result) writeText(folder / "result.json", result->dump());
    return folder;
}

}  // namespace kavri::test
