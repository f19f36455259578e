/*
 * Keeps the list as a small JSON file that is read afresh, changed in memory and written back
 * whole. Reading has two stages: rows are decoded with their URL text, then those whose text gives
 * no local path are dropped. A foreign URL therefore costs one row, while a missing field costs
 * the whole list. Recording starts from that same load, so an unreadable file is replaced by a
 * list holding just the new document.
 */
#include "Model/RecentProjectLibrary.hpp"

#include <algorithm>
#include <filesystem>

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/FileURL.hpp"

namespace kavri {

namespace {

// A row as stored: its URL text is kept until the rows that name no local file are dropped.
struct StoredRow {
    RecentProject row;
    std::string urlText;
};

// Text that is not a file URL passes here, since only the callers can choose between skipping the
// row and failing.
void from_json(const Json& j, StoredRow& v) {
    json::requireObject(j);
    v.row.projectID = json::required<Uuid>(j, "projectID");
    v.row.name = json::required<Text>(j, "name");
    v.row.workspace = json::required<Workspace>(j, "workspace");
    v.urlText = json::required<std::string>(j, "url");
    if (v.urlText.empty()) throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, "url", "empty URL");
    v.row.opened = json::required<Date>(j, "opened");
}

std::vector<StoredRow> readStoredRows(const std::string& path) {
    Bytes bytes = readRegularFile(path, RecentProjectLibrary::kMaxBytes, kRecentProjectsTooLargeMessage);
    return json::decodeText<std::vector<StoredRow>>(bytes.view());
}

}  // namespace

void to_json(Json& j, const RecentProject& v) {
    j = Json::object();
    json::put(j, "projectID", v.projectID);
    json::put(j, "name", v.name);
    json::put(j, "workspace", v.workspace);
    json::put(j, "url", fileURLText(v.url));
    json::put(j, "opened", v.opened);
}

// The strict reading of a single row: a URL without a local path throws here, where load would
// skip the row.
void from_json(const Json& j, RecentProject& v) {
    StoredRow stored;
    from_json(j, stored);
    auto path = pathOfFileURL(stored.urlText);
    if (!path) throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, "url", "not a file URL");
    v = stored.row;
    v.url = *path;
}

std::vector<RecentProject> RecentProjectLibrary::load() const {
    std::vector<StoredRow> stored;
    try {
        stored = readStoredRows(url);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<RecentProject> rows;
    for (StoredRow& s : stored) {
        auto path = pathOfFileURL(s.urlText);
        if (!path) continue;
        s.row.url = *path;
        rows.push_back(std::move(s.row));
    }
    // Stable, so rows opened at the same instant keep their order in the file.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RecentProject& a, const RecentProject& b) { return a.opened > b.opened; });
    // Cutting after the sort drops the oldest rows: of 14, the two opened earliest go.
    if (rows.size() > kMaxRows) rows.resize(kMaxRows);
    return rows;
}

std::vector<RecentProject> RecentProjectLibrary::record(const StudioProject& project, const std::string& documentURL,
                                                        const std::optional<std::string>& replacedURL, Date now) const {
    std::string target = standardizedPath(documentURL);
    std::optional<std::string> replaced;
    if (replacedURL) replaced = standardizedPath(*replacedURL);
    std::vector<RecentProject> rows = load();
    // Both sides are standardized, so two spellings of one path count as the same document.
    std::erase_if(rows, [&](const RecentProject& row) {
        std::string rowPath = standardizedPath(row.url);
        return rowPath == target || (replaced && rowPath == *replaced);
    });
    // The front place survives the next load only if `now` is not earlier than the other rows'
    // dates, because load sorts again.
    rows.insert(rows.begin(), RecentProject{project.id, project.name, project.workspace, target, now});
    if (rows.size() > kMaxRows) rows.resize(kMaxRows);

    std::filesystem::path file(url);
    // A bare file name has an empty parent path and so no folder to create.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    writeFileAtomically(file, json::writeCompact(json::encode(rows)));
    return rows;
}

}  // namespace kavri
