/*
 * Derives what an export sheet shows and permits from the fields of ExportSheetState, working it
 * out afresh on each call with nothing cached. The project's workspace picks the branch: timeline
 * projects read settings.video, the others settings.image. With exportAll set, validation, summary
 * and section questions look at the jobs from exportAllJobs instead of the single project.
 * statusLine asks validationMessage first and shows a summary only when that finds nothing. The
 * choose methods and applySavedPreset edit the settings; the answers follow on the next call.
 */
#include "Export/ExportSheetModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ImageEngine/ImageExportService.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri {
namespace {

bool isTimeline(const StudioProject& p) { return usesTimeline(p.workspace); }

// The clip's own mediaRole decides before its asset is looked at. Without a role the clip counts
// as visual unless its asset is known to be audio, so a missing asset passes.
bool isVisualClip(const StudioProject& p, const TimelineClip& c) {
    if (c.mediaRole) return *c.mediaRole == TimelineMediaRole::video;
    const MediaAsset* a = p.asset(c.assetID);
    return !a || a->kind != MediaKind::audio;
}

// Turns a throwing check into an optional message: a StudioError becomes its text, a normal return
// nullopt. Other exception types pass through to the caller.
std::optional<std::string> failureText(const std::function<void()>& check) {
    try {
        check();
    } catch (const StudioError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

std::string number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace

bool ExportSheetState::isAudioOnlyTimeline() const {
    // all_of over no clips is true, so targetPresetKind, availableCodecs and builtInPresets treat
    // an empty timeline as audio. Asset kinds alone count here, not mediaRole.
    return std::all_of(project.clips.begin(), project.clips.end(), [&](const TimelineClip& c) {
        const MediaAsset* a = project.asset(c.assetID);
        return a && a->kind == MediaKind::audio;
    });
}

ExportPresetKind ExportSheetState::targetPresetKind() const {
    if (!isTimeline(project)) return ExportPresetKind::image;
    return isAudioOnlyTimeline() ? ExportPresetKind::audio : ExportPresetKind::video;
}

bool ExportSheetState::showsPreview() const {
    if (!isTimeline(project) || exportAll || settings.video.codec == VideoExportCodec::aac || project.clips.empty()) return false;
    return std::any_of(project.clips.begin(), project.clips.end(), [&](const TimelineClip& c) { return isVisualClip(project, c); });
}

bool ExportSheetState::offersExportAll() const { return everything && (!everything->clips.empty() || !everything->layers.empty()); }

std::vector<ExportAllJob> ExportSheetState::exportAllJobs() const {
    if (!everything) return {};
    return ExportAllJob::makeJobs(*everything, grouping, settings);
}

std::string ExportSheetState::jobSummary() const {
    const std::vector<ExportAllJob> jobs = exportAllJobs();
    std::string text;
    const std::pair<ExportAllJob::Kind, const char*> kinds[] = {
        {ExportAllJob::Kind::video, "영상"}, {ExportAllJob::Kind::audio, "오디오"}, {ExportAllJob::Kind::image, "사진"}};
    // The array fixes the order of the text, and kinds without jobs are left out: one audio job
    // and three photos give "오디오 1 · 사진 3".
    for (const auto& [kind, label] : kinds) {
        const auto count = std::count_if(jobs.begin(), jobs.end(), [kind = kind](const ExportAllJob& j) { return j.kind == kind; });
        if (count == 0) continue;
        if (!text.empty()) text += " · ";
        text += std::string(label) + " " + std::to_string(count);
    }
    return text;
}

std::optional<std::string> ExportSheetState::validationMessage() const {
    if (exportAll) {
        const std::vector<ExportAllJob> jobs = exportAllJobs();
        if (jobs.empty()) return std::string("내보낼 항목이 없습니다.");
        for (const ExportAllJob& job : jobs) {
            std::optional<std::string> failure = failureText([&] {
                if (job.kind == ExportAllJob::Kind::image) {
                    // Called for its exception alone; the size is dropped. The 64-bit canvas sides
                    // are clamped to 0..2^30 first because a bare cast to int could wrap:
                    // 4294967297 would become 1 and pass for a real width.
                    job.image.outputSize(static_cast<int>(std::clamp<std::int64_t>(job.project.canvasWidth, 0, 1 << 30)),
                                         static_cast<int>(std::clamp<std::int64_t>(job.project.canvasHeight, 0, 1 << 30)));
                } else {
                    job.video.validate(job.project);
                }
            });
            if (failure) return failure;
        }
        return std::nullopt;
    }
    if (isTimeline(project)) {
        const bool aac = settings.video.codec == VideoExportCodec::aac;
        // An empty timeline also ends here with a movie codec, and with AAC it fails the media
        // test below, so it is refused either way.
        if (isAudioOnlyTimeline() && !aac) return std::string("오디오 타임라인은 AAC · M4A로 내보내세요.");
        if (aac) {
            const bool hasMedia = std::any_of(project.clips.begin(), project.clips.end(), [&](const TimelineClip& c) {
                const MediaAsset* a = project.asset(c.assetID);
                return a && (a->kind == MediaKind::video || a->kind == MediaKind::audio);
            });
            if (!hasMedia) return std::string("사진만 있는 타임라인에는 내보낼 오디오가 없습니다.");
        }
        return failureText([&] { settings.video.validate(project); });
    }
    return failureText([&] {
        settings.image.outputSize(static_cast<int>(std::clamp<std::int64_t>(project.canvasWidth, 0, 1 << 30)),
                                  static_cast<int>(std::clamp<std::int64_t>(project.canvasHeight, 0, 1 << 30)));
    });
}

std::string ExportSheetState::settingsSummary() const {
    if (!isTimeline(project)) {
        // Stays 0 × 0 when outputSize throws, so a summary can still be built. statusLine does not
        // reach that case, since validationMessage makes the same call first.
        ImageExportSettings::PixelSize size{0, 0};
        try {
            size = settings.image.outputSize(static_cast<int>(std::clamp<std::int64_t>(project.canvasWidth, 0, 1 << 30)),
                                             static_cast<int>(std::clamp<std::int64_t>(project.canvasHeight, 0, 1 << 30)));
        } catch (const StudioError&) {
        }
        std::string format = std::string(toString(settings.image.format));
        for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return std::to_string(size.width) + " × " + std::to_string(size.height) + " · " + std::to_string(settings.image.bitDepth) +
               "비트 · " + colorProfileLabel(settings.image.colorProfile) + " · " + format;
    }
    const VideoExportSettings& v = settings.video;
    if (v.codec == VideoExportCodec::aac)
        return "AAC 오디오 · " + std::to_string(v.audioSampleRate) + " Hz · " + std::to_string(v.audioBitRateKbps) + " kbps";
    const VideoExportSettings::PixelSize size = v.outputSize(project);
    return std::to_string(size.width) + " × " + std::to_string(size.height) + " · " + number(v.effectiveFrameRate(project)) +
           " fps · " + colorModeLabel(v.effectiveColorMode(project));
}

std::string ExportSheetState::statusLine() const {
    if (std::optional<std::string> message = validationMessage()) return *message;
    if (exportAll)
        return std::string(grouping == ExportAllGrouping::sequence ? "시퀀스별" : "파일별") + " · " + jobSummary() +
               " · 영상/오디오/사진 폴더";
    return settingsSummary();
}

// For a single export exactly one of this and showsPictureSections is true. With exportAll both
// are true for mixed jobs and both false without jobs. Audio jobs count here because they too are
// described by video settings.
bool ExportSheetState::showsMovieSections() const {
    if (!exportAll) return isTimeline(project);
    const std::vector<ExportAllJob> jobs = exportAllJobs();
    return std::any_of(jobs.begin(), jobs.end(), [](const ExportAllJob& j) { return j.kind != ExportAllJob::Kind::image; });
}

bool ExportSheetState::showsPictureSections() const {
    if (!exportAll) return !isTimeline(project);
    const std::vector<ExportAllJob> jobs = exportAllJobs();
    return std::any_of(jobs.begin(), jobs.end(), [](const ExportAllJob& j) { return j.kind == ExportAllJob::Kind::image; });
}

// AAC is added last and without a condition, so the list is never empty; an audio-only or empty
// timeline gets AAC alone.
std::vector<VideoExportCodec> ExportSheetState::availableCodecs() const {
    std::vector<VideoExportCodec> codecs;
    const bool audioOnly = isAudioOnlyTimeline();
    for (VideoExportCodec c : {VideoExportCodec::h264, VideoExportCodec::hevc, VideoExportCodec::proRes422})
        if (isAvailable(c) && !audioOnly) codecs.push_back(c);
    codecs.push_back(VideoExportCodec::aac);
    return codecs;
}

std::vector<VideoColorMode> ExportSheetState::colorModeChoices() const {
    if (!videoengine::isHEVCMain10Available()) return {VideoColorMode::rec709};
    return {VideoColorMode::rec709, VideoColorMode::hlg, VideoColorMode::pq};
}

bool isColorProfileAvailable(ExportColorProfile profile) {
    return !imaging::iccProfileData(colorSpaceOf(profile)).empty();
}

std::vector<ExportColorProfile> ExportSheetState::availableColorProfiles(
    const std::function<bool(ExportColorProfile)>& isAvailable) const {
    std::vector<ExportColorProfile> profiles;
    // isAvailable is the parameter here; it hides the free function of that name, which tests
    // codecs.
    for (ExportColorProfile p : {ExportColorProfile::sRGB, ExportColorProfile::displayP3, ExportColorProfile::adobeRGB1998})
        if (isAvailable(p)) profiles.push_back(p);
    return profiles;
}

std::vector<std::int64_t> ExportSheetState::audioBitRateChoices() const {
    std::vector<std::int64_t> rates;
    // One channel gives 64, 96, 128 and 192; other channel counts add 256 and 320.
    // chooseAudioChannels applies the same limit, so the two must change together.
    for (std::int64_t k : {64, 96, 128, 192, 256, 320})
        if (settings.video.audioChannels != 1 || k <= 192) rates.push_back(k);
    return rates;
}

// nullopt stands for a custom size, the same meaning it has as the argument of chooseOutputSize.
std::optional<VideoExportResolution> ExportSheetState::outputSizeChoice() const {
    if (settings.video.customSize) return std::nullopt;
    return settings.video.resolution;
}

std::optional<std::int64_t> ExportSheetState::estimatedByteCount() const {
    return settings.video.estimatedByteCount(project.timelineDuration());
}

void ExportSheetState::chooseImageFormat(ImageExportFormat format) {
    settings.image.format = format;
    if (format == ImageExportFormat::jpeg) settings.image.bitDepth = 8;
}

void ExportSheetState::chooseCodec(VideoExportCodec codec) {
    settings.video.codec = codec;
    if (codec == VideoExportCodec::aac) settings.video.includeAudio = true;
}

void ExportSheetState::chooseColorMode(std::optional<VideoColorMode> mode) {
    settings.video.colorMode = mode;
    // The codec must suit the signal that will be written, so an absent mode looks to the
    // project's setting; with neither, the codec is left alone. HLG or PQ moves even AAC to HEVC,
    // and going back to Rec.709 leaves HEVC in place.
    std::optional<VideoColorMode> effective = mode;
    if (!mode && project.colorSettings) effective = project.colorSettings->videoColorMode;
    if (effective && *effective != VideoColorMode::rec709) settings.video.codec = VideoExportCodec::hevc;
}

void ExportSheetState::chooseAudioChannels(std::int64_t channels) {
    settings.video.audioChannels = channels;
    // 320 kbps drops to 192 on a switch to mono, while 128 stays. Returning to stereo does not
    // raise it again.
    if (channels == 1) settings.video.audioBitRateKbps = std::min<std::int64_t>(settings.video.audioBitRateKbps, 192);
}

void ExportSheetState::chooseOutputSize(std::optional<VideoExportResolution> resolution) {
    if (!resolution) {
        // Choosing custom a second time must not overwrite the size already typed.
        if (settings.video.customSize) return;
        // Read while customSize is still empty, so the size comes from resolution: hd1080 on a
        // 3840 × 2160 canvas starts the fields at 1920 × 1080.
        const VideoExportSettings::PixelSize size = settings.video.outputSize(project);
        settings.video.customSize = VideoExportCustomSize{size.width, size.height};
        return;
    }
    settings.video.customSize.reset();
    settings.video.resolution = *resolution;
}

std::vector<SavedExportPreset> ExportSheetState::fittingPresets(const std::vector<SavedExportPreset>& loaded) const {
    std::vector<SavedExportPreset> kept;
    const bool timeline = isTimeline(project), audioOnly = isAudioOnlyTimeline();
    for (const SavedExportPreset& p : loaded) {
        // Audio presets fit any timeline, video presets only one that is not audio-only, and image
        // presets only photo projects. The loaded order is kept.
        const bool fits = timeline ? (p.kind == ExportPresetKind::audio || (p.kind == ExportPresetKind::video && !audioOnly))
                                   : p.kind == ExportPresetKind::image;
        if (fits) kept.push_back(p);
    }
    return kept;
}

std::vector<const BuiltInExportPreset*> ExportSheetState::builtInPresets() const {
    std::vector<const BuiltInExportPreset*> presets;
    if (!isTimeline(project)) {
        for (const BuiltInExportPreset& p : builtInPicturePresets()) presets.push_back(&p);
        return presets;
    }
    if (isAudioOnlyTimeline()) return {&builtInAudioPreset()};
    // A reference, not a copy: the returned pointers aim into this static list, so they stay valid
    // after the call. The indices below rely on the order in builtInMoviePresets: 0 H.264, 1 HEVC,
    // 2 ProRes 422, 3 HLG, 4 PQ.
    const std::vector<BuiltInExportPreset>& movies = builtInMoviePresets();
    presets.push_back(&movies[0]);
    if (isAvailable(VideoExportCodec::hevc)) presets.push_back(&movies[1]);
    if (isAvailable(VideoExportCodec::proRes422)) presets.push_back(&movies[2]);
    if (videoengine::isHEVCMain10Available()) presets.push_back(&movies[3]), presets.push_back(&movies[4]);
    return presets;
}

// The codec outranks the clips: a timeline with pictures set to AAC is saved as an audio preset,
// because SavedExportPreset::save accepts AAC only with the audio kind.
ExportPresetKind ExportSheetState::kindForSaving() const {
    if (!isTimeline(project)) return ExportPresetKind::image;
    if (settings.video.codec == VideoExportCodec::aac) return ExportPresetKind::audio;
    return targetPresetKind();
}

// Replaces one half of the settings whole and leaves the other untouched.
void ExportSheetState::applySavedPreset(const SavedExportPreset& preset) {
    if (isTimeline(project)) settings.video = preset.settings.video;
    else settings.image = preset.settings.image;
}

std::string colorModeLabel(VideoColorMode mode) {
    switch (mode) {
        case VideoColorMode::hlg: return "HDR · Rec.2100 HLG";
        case VideoColorMode::pq: return "HDR · Rec.2100 PQ";
        // The default stands for rec709. It would also label a newly added mode without a compiler
        // warning, so a new enumerator needs its own case; the label functions below share this
        // pattern.
        default: return "SDR · Rec.709";
    }
}

std::string codecLabel(VideoExportCodec codec) {
    switch (codec) {
        case VideoExportCodec::hevc: return "HEVC · MP4";
        case VideoExportCodec::proRes422: return "Apple ProRes 422 · MOV";
        case VideoExportCodec::aac: return "AAC · M4A (오디오)";
        default: return "H.264 · MP4";
    }
}

std::string resolutionLabel(VideoExportResolution resolution) {
    switch (resolution) {
        case VideoExportResolution::hd720: return "HD · 1280 × 720";
        case VideoExportResolution::hd1080: return "Full HD · 1920 × 1080";
        case VideoExportResolution::uhd4K: return "UHD · 3840 × 2160";
        default: return "프로젝트 크기";
    }
}

std::string colorProfileLabel(ExportColorProfile profile) {
    switch (profile) {
        case ExportColorProfile::displayP3: return "Display P3";
        case ExportColorProfile::adobeRGB1998: return "Adobe RGB (1998)";
        default: return "sRGB";
    }
}

std::string frameRateLabel(double rate) { return number(rate) + " fps"; }

std::string byteCountText(std::int64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Starts in KB and moves up a unit from 999.95, which one decimal could print as 1000.0.
    // 151400000 bytes become 151400 KB, then 151.4 MB. The bound of 5 stops at EB, the last entry
    // of units.
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    while (value >= 999.95 && unit < 5) value /= 1000, ++unit;
    // KB are shown whole: 2500 bytes give 2.5, which llround takes to 3.
    if (unit == 0) return std::to_string(std::llround(value)) + " KB";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, units[unit]);
    return buffer;
}

}  // namespace kavri
