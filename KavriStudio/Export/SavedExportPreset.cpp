/*
 * Keeps the user's export presets as one JSON list under a defaults key and supplies the fixed
 * built-in ones. save and remove both read the whole list through readStored, change the usable
 * part and write everything back through writeStored, so entries that cannot be used survive an
 * edit. What load returns has passed isValid. The built-in presets are made once, on first use,
 * and BuiltInExportPreset::applied lays one over existing settings.
 */
#include "Export/SavedExportPreset.hpp"

#include <algorithm>

#include "Platform/Foundation/TextSearch.hpp"

namespace kavri {
namespace {

// What the list under the key holds: the presets in use, and the entries that are not (kept to be
// written back untouched).
struct StoredPresets {
    std::vector<SavedExportPreset> usable;
    std::vector<Json> kept;
};

StoredPresets readStored(const UserDefaults& defaults, const std::string& key) {
    StoredPresets stored;
    const std::optional<Json> value = defaults.value(key);
    if (!value || !value->is_array()) return stored;
    // Measured on the compact text before any entry is decoded; a list of exactly the limit is
    // still read.
    if (json::writeCompact(*value).size() > SavedExportPreset::kMaximumStoredBytes) return stored;
    for (const Json& entry : *value) {
        try {
            SavedExportPreset preset = json::decode<SavedExportPreset>(entry);
            if (preset.isValid()) {
                stored.usable.push_back(std::move(preset));
                continue;
            }
        } catch (const JsonDecodingError&) {
        }
        // Reached both when decoding throws and when isValid says no, since only a usable preset
        // takes the continue above. The raw entry is kept, not the decoded one.
        stored.kept.push_back(entry);
    }
    SavedExportPreset::sortNewestFirst(stored.usable);
    return stored;
}

void writeStored(const StoredPresets& stored, UserDefaults& defaults, const std::string& key) {
    Json list = Json::array();
    for (const SavedExportPreset& p : stored.usable) list.push_back(json::encode(p));
    for (const Json& entry : stored.kept) list.push_back(entry);
    defaults.setValue(key, std::move(list));
}

// Two strings that contain each other have the same length, so this is equality without case:
// "Web" matches "web", but not "Web 2", which "Web" does not contain.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return containsIgnoringCase(a, b) && containsIgnoringCase(b, a);
}

// A fresh project as presets are checked against: 1920 × 1080 at 30 frames per second.
StudioProject referenceProject() {
    StudioProject p;
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    p.frameRate = 30;
    return p;
}

// True when both sides hold or neither does: audio with AAC and video with H.264 pass, audio with
// H.264 and video with AAC fail. Callers deal with the image kind beforehand.
bool kindMatchesCodec(ExportPresetKind kind, VideoExportCodec codec) {
    return (kind == ExportPresetKind::audio) == (codec == VideoExportCodec::aac);
}

}  // namespace

std::vector<SavedExportPreset> SavedExportPreset::load(const UserDefaults& defaults, const std::string& key) {
    return readStored(defaults, key).usable;
}

bool SavedExportPreset::isValid() const {
    try {
        if (kind == ExportPresetKind::image) {
            settings.image.validate();
        } else {
            // A stored preset belongs to no project, so a fixed one stands in and the verdict does
            // not depend on what is open.
            settings.video.validate(referenceProject());
            if (!kindMatchesCodec(kind, settings.video.codec)) return false;
        }
    } catch (const StudioError&) {
        return false;
    }
    // size() counts bytes, not characters: a Hangul syllable in UTF-8 takes three.
    return !name.empty() && name.size() <= kMaximumNameBytes;
}

// Every check that can refuse the preset comes before writeStored, so a refusal leaves the stored
// list as it was. Only the half of settings that matches kind is validated, though both halves are
// stored.
SavedExportPreset SavedExportPreset::save(const std::string& name, ExportPresetKind kind, const ExportSettings& settings,
                                          const StudioProject& project, UserDefaults& defaults, Date now,
                                          const std::string& key) {
    const std::string trimmed = trimmedWhitespace(name);
    if (trimmed.empty() || trimmed.size() > kMaximumNameBytes) throw StudioError(kPresetNameMessage);
    if (kind == ExportPresetKind::image) {
        settings.image.validate();
    } else {
        settings.video.validate(project);
        if (!kindMatchesCodec(kind, settings.video.codec)) throw StudioError(kPresetKindMessage);
    }
    StoredPresets stored = readStored(defaults, key);
    SavedExportPreset preset{Uuid::random(), trimmed, kind, settings, now};
    // A name is unique within its kind only, so a video and an audio preset may share one.
    auto found = std::find_if(stored.usable.begin(), stored.usable.end(), [&](const SavedExportPreset& p) {
        return p.kind == kind && sameNameIgnoringCase(p.name, trimmed);
    });
    if (found != stored.usable.end()) {
        // The replacement takes over the old id. It must be copied before erase_if, which
        // invalidates found.
        preset.id = found->id;
        std::erase_if(stored.usable, [&](const SavedExportPreset& p) { return p.id == preset.id; });
    }
    stored.usable.insert(stored.usable.begin(), preset);
    // Counted after the old entry is gone, so replacing a preset still works when the list is
    // full. Entries in kept do not count.
    if (stored.usable.size() > kMaximumCount) throw StudioError(kPresetCountMessage);
    writeStored(stored, defaults, key);
    return preset;
}

void SavedExportPreset::remove(const Uuid& id, UserDefaults& defaults, const std::string& key) {
    StoredPresets stored = readStored(defaults, key);
    std::erase_if(stored.usable, [&](const SavedExportPreset& p) { return p.id == id; });
    writeStored(stored, defaults, key);
}

// The stable sort leaves presets with equal dates in their former order.
void SavedExportPreset::sortNewestFirst(std::vector<SavedExportPreset>& presets) {
    std::stable_sort(presets.begin(), presets.end(),
                     [](const SavedExportPreset& a, const SavedExportPreset& b) { return a.modified > b.modified; });
}

void to_json(Json& j, const SavedExportPreset& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "kind", v.kind);
    json::put(j, "settings", v.settings);
    json::put(j, "modified", v.modified);
}

// No field has a fallback, so a partial entry does not become a preset. The keys must match those
// in to_json.
void from_json(const Json& j, SavedExportPreset& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<std::string>(j, "name");
    v.kind = json::required<ExportPresetKind>(j, "kind");
    v.settings = json::required<ExportSettings>(j, "settings");
    v.modified = json::required<Date>(j, "modified");
}

// settings is a copy, and the half the preset does not carry comes back unchanged.
ExportSettings BuiltInExportPreset::applied(ExportSettings settings) const {
    if (video) settings.video = *video;
    if (image) settings.image = *image;
    return settings;
}

namespace {

// Fields not set here keep the defaults of VideoExportSettings, such as a frameRate of 0 for the
// project's rate.
BuiltInExportPreset movie(std::string label, VideoExportCodec codec, std::optional<VideoColorMode> mode,
                          VideoExportResolution resolution, std::optional<bool> upscale, double mbps) {
    VideoExportSettings v;
    v.codec = codec;
    v.colorMode = mode;
    v.resolution = resolution;
    v.allowUpscale = upscale;
    v.bitRateMbps = mbps;
    return {std::move(label), v, std::nullopt};
}

BuiltInExportPreset picture(std::string label, ImageExportFormat format, int bits, ExportColorProfile profile,
                            ImageExportSize size, double dpi, bool alpha) {
    ImageExportSettings i;
    i.format = format;
    i.bitDepth = bits;
    i.colorProfile = profile;
    i.size = size;
    i.dpi = dpi;
    i.preserveAlpha = alpha;
    return {std::move(label), std::nullopt, i};
}

}  // namespace

// The 48 kHz and 192 kbps in the label come from the VideoExportSettings defaults, not from this
// call; changing those defaults means changing the label.
const BuiltInExportPreset& builtInAudioPreset() {
    static const BuiltInExportPreset preset = movie("오디오 · AAC / 48 kHz / 192 kbps", VideoExportCodec::aac, std::nullopt,
                                                    VideoExportResolution::project, std::nullopt, 20);
    return preset;
}

// ExportSheetState::builtInPresets picks entries by index and gates each on its encoder, so
// reordering or inserting here must be matched there. Only the first entry forbids upscaling; the
// others leave allowUpscale absent, which counts as true.
const std::vector<BuiltInExportPreset>& builtInMoviePresets() {
    static const std::vector<BuiltInExportPreset> presets = {
        movie("공유용 · SDR H.264 / 최대 1080p", VideoExportCodec::h264, VideoColorMode::rec709, VideoExportResolution::hd1080,
              false, 12),
        movie("고화질 · HEVC / UHD", VideoExportCodec::hevc, std::nullopt, VideoExportResolution::uhd4K, std::nullopt, 35),
        movie("후반 작업 · SDR ProRes 422", VideoExportCodec::proRes422, VideoColorMode::rec709, VideoExportResolution::project,
              std::nullopt, 20),
        movie("HDR · HEVC Main10 / HLG", VideoExportCodec::hevc, VideoColorMode::hlg, VideoExportResolution::project,
              std::nullopt, 20),
        movie("HDR · HEVC Main10 / PQ", VideoExportCodec::hevc, VideoColorMode::pq, VideoExportResolution::project, std::nullopt,
              20),
    };
    return presets;
}

// picture sets no edge length, so the 2560 in the first label rests on what ImageExportSettings
// starts with.
const std::vector<BuiltInExportPreset>& builtInPicturePresets() {
    static const std::vector<BuiltInExportPreset> presets = {
        picture("웹 · JPEG / sRGB / 긴 변 2560", ImageExportFormat::jpeg, 8, ExportColorProfile::sRGB, ImageExportSize::longEdge, 72,
                true),
        picture("인쇄 · TIFF / 16비트 / Adobe RGB", ImageExportFormat::tiff, 16, ExportColorProfile::adobeRGB1998,
                ImageExportSize::original, 300, false),
        picture("투명 이미지 · PNG / 16비트 / P3", ImageExportFormat::png, 16, ExportColorProfile::displayP3,
                ImageExportSize::original, 300, true),
    };
    return presets;
}

}  // namespace kavri
