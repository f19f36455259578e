#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Export/ExportAllJob.hpp"
#include "Export/SavedExportPreset.hpp"

namespace kavri {

// Whether pictures can be written in the profile's colour space with its ICC profile embedded.
bool isColorProfileAvailable(ExportColorProfile profile);

// What the export sheet shows and allows, worked out from its state alone so that the sheet's
// widgets only display it. A "timeline" project is one whose workspace uses the timeline; the
// others are photo projects.
struct ExportSheetState {
    StudioProject project;                   // the single export's target
    std::optional<StudioProject> everything;  // what the export of everything covers; absent: not offered
    bool exportAll = false;
    ExportAllGrouping grouping = ExportAllGrouping::sequence;
    ExportSettings settings;

    // Every clip names an audio asset (true without clips; a missing asset makes it false).
    bool isAudioOnlyTimeline() const;
    ExportPresetKind targetPresetKind() const;
    bool showsPreview() const;
    bool offersExportAll() const;
    std::vector<ExportAllJob> exportAllJobs() const;
    // "영상 2 · 사진 5"; empty without jobs.
    std::string jobSummary() const;
    // The reason the export cannot start, if any.
    std::optional<std::string> validationMessage() const;
    // "1920 × 1080 · 30 fps · SDR · Rec.709", "AAC 오디오 · 48000 Hz · 192 kbps", "6000 × 4000 · 8비트 · sRGB · JPEG".
    std::string settingsSummary() const;
    // The footer's line: the validation message, or the summary.
    std::string statusLine() const;
    bool showsMovieSections() const;
    bool showsPictureSections() const;

    // Choices of the forms.
    std::vector<VideoExportCodec> availableCodecs() const;
    std::vector<VideoColorMode> colorModeChoices() const;
    // sRGB, Display P3 and Adobe RGB (1998), each only when its profile can be made for embedding.
    std::vector<ExportColorProfile> availableColorProfiles(
        const std::function<bool(ExportColorProfile)>& isAvailable = isColorProfileAvailable) const;
    std::vector<std::int64_t> audioBitRateChoices() const;
    std::optional<VideoExportResolution> outputSizeChoice() const;
    std::optional<std::int64_t> estimatedByteCount() const;

    // Edits with the couplings the forms keep: JPEG is 8-bit, AAC has sound, HDR is HEVC, mono
    // sound has at most 192 kbps; a custom size starts at the size the preset gave.
    void chooseImageFormat(ImageExportFormat format);
    void chooseCodec(VideoExportCodec codec);
    void chooseColorMode(std::optional<VideoColorMode> mode);
    void chooseAudioChannels(std::int64_t channels);
    void chooseOutputSize(std::optional<VideoExportResolution> resolution);

    // Presets: the saved ones that fit the sheet, the built-in ones it offers, and the kind a
    // save stores.
    std::vector<SavedExportPreset> fittingPresets(const std::vector<SavedExportPreset>& loaded) const;
    std::vector<const BuiltInExportPreset*> builtInPresets() const;
    ExportPresetKind kindForSaving() const;
    void applySavedPreset(const SavedExportPreset& preset);
};

std::string colorModeLabel(VideoColorMode mode);
std::string codecLabel(VideoExportCodec codec);
std::string resolutionLabel(VideoExportResolution resolution);
std::string colorProfileLabel(ExportColorProfile profile);
// "%g fps": 23.976 fps, 30 fps.
std::string frameRateLabel(double rate);
// A byte count in decimal units as file sizes are shown: "151.4 MB".
std::string byteCountText(std::int64_t bytes);

inline constexpr double kExportFrameRates[] = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60, 120};

}  // namespace kavri
