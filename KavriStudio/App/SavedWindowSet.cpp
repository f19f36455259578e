/*
 * Keeps the list of extra editor windows as a JSON array in one file. Writing encodes row by row
 * and replaces the file; reading decodes the whole list or gives nothing.
 */
#include "App/SavedWindowSet.hpp"

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"

namespace kavri {

void to_json(Json& j, const SavedWindow& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "workspace", v.workspace);
}

// Both fields are required, so one incomplete row makes the whole read come back empty-handed.
void from_json(const Json& j, SavedWindow& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.workspace = json::required<Workspace>(j, "workspace");
}

std::optional<std::vector<SavedWindow>> SavedWindowSet::read(const std::filesystem::path& folder) {
    try {
        Bytes bytes = readRegularFile((folder / kFileName).string(), kMaxBytes, kTooLargeMessage);
        return json::decodeText<std::vector<SavedWindow>>(bytes.view());
    } catch (const std::exception&) {
        return std::nullopt;  // no list yet, or one that cannot be trusted: only the main window opens
    }
}

void SavedWindowSet::write(const std::filesystem::path& folder, const std::vector<SavedWindow>& rows) {
    std::filesystem::create_directories(folder);
    // Starts as an array so that no rows still write "[]", which is a valid list and not a missing
    // one.
    Json array = Json::array();
    for (const SavedWindow& row : rows) array.push_back(json::encode(row));
    writeFileAtomically(folder / kFileName, json::writeCompact(array));
}

}  // namespace kavri
