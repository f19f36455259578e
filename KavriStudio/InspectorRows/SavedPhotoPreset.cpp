/*
 * Turns the user's presets into one JSON array and back, and stores that array as a single file.
 * Loading runs a size-bounded read and then decodeLibrary; saving encodes the list, tests the same
 * limit and then writes atomically. A save always takes the complete list, so a preset left out of
 * it is gone from the file.
 */
#include "InspectorRows/SavedPhotoPreset.hpp"

#include "InspectorRows/AdjustmentsPresetFile.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

void to_json(Json& j, const SavedPhotoPreset& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "adjustments", v.adjustments);
}

void from_json(const Json& j, SavedPhotoPreset& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.adjustments = json::required<Adjustments>(j, "adjustments");
}

std::filesystem::path SavedPhotoPreset::libraryPath() {
    return AppFolders::current().applicationSupport / "PhotoPresets.json";
}

std::vector<SavedPhotoPreset> SavedPhotoPreset::decodeLibrary(std::string_view text) {
    return json::decodeText<std::vector<SavedPhotoPreset>>(text);
}

std::vector<SavedPhotoPreset> SavedPhotoPreset::loadLibrary(const std::filesystem::path& file) {
    try {
        // Decoding is all or nothing: one record without a required key makes the whole list come
        // back empty, not shortened.
        Bytes bytes = readRegularFile(file.string(), kLibraryLimit, kLibraryTooLarge);
        return decodeLibrary(bytes.view());
    } catch (...) {
        // A library that cannot be read shows as empty; the next save replaces it.
        return {};
    }
}

void SavedPhotoPreset::saveLibrary(const std::vector<SavedPhotoPreset>& presets, const std::filesystem::path& file) {
    const std::string encoded = json::writeCompact(json::encode(presets));
    // Tested before the disk is touched, because loadLibrary would refuse a larger file and show
    // no presets at all. It stands outside the try so that kLibraryNotSaved cannot replace its
    // message.
    if (encoded.size() > static_cast<std::size_t>(kLibraryLimit)) throw StudioError(kLibraryTooLarge);
    try {
        std::filesystem::create_directories(file.parent_path());
        writeFileAtomically(file, encoded);
    } catch (const std::exception&) {
        // The file system's own texts are English; the previous library stays whole.
        throw StudioError(kLibraryNotSaved);
    }
}

Adjustments SavedPhotoPreset::readPresetFile(const std::filesystem::path& path) { return readAdjustmentsPreset(path); }

void SavedPhotoPreset::validatePresetAdjustments(const Adjustments& adjustments) { validateAdjustmentsPreset(adjustments); }

// "Warm.v2.json" gives "Warm.v2"; a name whose only dot comes first, such as ".json", stays whole.
Text SavedPhotoPreset::nameOfPresetFile(const std::filesystem::path& path) { return Text(path.stem().string()); }

}  // namespace kavri
