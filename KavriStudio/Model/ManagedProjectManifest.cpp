/*
 * Converts the manifest and its copy records to and from JSON, with the vector of copies going
 * through the record's own pair of functions. Each key is spelled once in the writer and once in
 * the reader, so renaming one means changing both, and manifests already on disk keep the old key.
 */
#include "Model/ManagedProjectManifest.hpp"

namespace kavri {

void to_json(Json& j, const ManagedCopyRecord& v) {
    j = Json::object();
    json::put(j, "source", v.source);
    json::put(j, "size", v.size);
    json::put(j, "modified", v.modified);
    json::put(j, "relativePath", v.relativePath);
}

void from_json(const Json& j, ManagedCopyRecord& v) {
    json::requireObject(j);
    v.source = json::required<std::string>(j, "source");
    v.size = json::required<std::int64_t>(j, "size");
    v.modified = json::optional<Date>(j, "modified");
    v.relativePath = json::required<std::string>(j, "relativePath");
}

void to_json(Json& j, const ManagedProjectManifest& v) {
    j = Json::object();
    json::put(j, "version", v.version);
    json::put(j, "projectID", v.projectID);
    json::put(j, "documentName", v.documentName);
    json::put(j, "projectName", v.projectName);
    json::put(j, "importedDocumentPath", v.importedDocumentPath);
    json::put(j, "copies", v.copies);
}

void from_json(const Json& j, ManagedProjectManifest& v) {
    json::requireObject(j);
    // Any version number is accepted here; ManagedProjectStorage::readManifest compares it with
    // kVersion and turns other versions away.
    v.version = json::required<std::int64_t>(j, "version");
    v.projectID = json::required<Uuid>(j, "projectID");
    v.documentName = json::required<std::string>(j, "documentName");
    v.projectName = json::optional<std::string>(j, "projectName");
    v.importedDocumentPath = json::optional<std::string>(j, "importedDocumentPath");
    v.copies = json::required<std::vector<ManagedCopyRecord>>(j, "copies");
}

}  // namespace kavri
