/*
 * Stores and restores the small record that links a recovery copy to its project. Paths become
 * file URLs in to_json and paths again in from_json; write() lets errors through, while read()
 * turns each failure into an empty result.
 */
#include "Model/AutomaticProjectSession.hpp"

#include <filesystem>

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/FileURL.hpp"

namespace kavri {

namespace {

// A location must be a file URL: files are reached by path, so any other URL names nothing here.
std::string decodeFileURL(const Json& object, std::string_view key) {
    auto text = json::required<std::string>(object, key);
    auto path = pathOfFileURL(text);
    if (!path) throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, std::string(key), "not a file URL");
    return *path;
}

}  // namespace

std::string recoverySessionFileName(const Uuid& projectID) {
    return "Recovery-" + projectID.toString() + ".session.json";
}

void to_json(Json& j, const AutomaticProjectSession& v) {
    j = Json::object();
    if (v.projectURL) json::put(j, "projectURL", fileURLText(*v.projectURL));
    json::put(j, "recoveryURL", fileURLText(v.recoveryURL));
    json::put(j, "projectID", v.projectID);
}

void from_json(const Json& j, AutomaticProjectSession& v) {
    json::requireObject(j);
    v.projectURL.reset();
    // A missing key and a null both mean that the project has no document yet. A text that is
    // there but is no file URL throws, and so rejects the whole record.
    if (auto it = j.find("projectURL"); it != j.end() && !it->is_null()) v.projectURL = decodeFileURL(j, "projectURL");
    v.recoveryURL = decodeFileURL(j, "recoveryURL");
    v.projectID = json::required<Uuid>(j, "projectID");
}

void AutomaticProjectSession::write(const std::string& destination) const {
    std::filesystem::path file(destination);
    // A bare file name has no parent folder to create.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    writeFileAtomically(file, json::writeCompact(json::encode(*this)));
}

std::optional<AutomaticProjectSession> AutomaticProjectSession::read(const std::string& path) {
    // Covers reading and decoding alike, so errors thrown by from_json also end as no record.
    try {
        Bytes bytes = readRegularFile(path, kMaxBytes, kSessionRecordTooLargeMessage);
        return json::decodeText<AutomaticProjectSession>(bytes.view());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kavri
