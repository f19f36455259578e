/*
 * Builds title clips and their picture assets, chooses a track for them and finds the title under
 * a point of the picture. Positions are fractions of the canvas with y counted from the top,
 * whereas a caption stores its distance from the bottom, so the code flips y in both directions.
 */
#include "Timeline/TitleClips.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

constexpr double kSpanTolerance = 0.000001;

bool isPictureClip(const StudioProject& project, const TimelineClip& clip) {
    // The clip's own role wins over its asset's kind; with neither known, the clip counts as a
    // picture.
    if (clip.mediaRole) return *clip.mediaRole == TimelineMediaRole::video;
    const MediaAsset* asset = project.asset(clip.assetID);
    return !asset || asset->kind != MediaKind::audio;
}

bool trackIsFree(const StudioProject& project, std::int64_t track, double start, double end) {
    return std::ranges::none_of(project.clips, [&](const TimelineClip& clip) {
        if (clip.track != track || !isPictureClip(project, clip)) return false;
        // The tolerance lets clips touch: one ending at 5 does not block a title starting at 5.
        const bool before = clip.start + clip.duration <= start + kSpanTolerance;
        const bool after = clip.start >= end - kSpanTolerance;
        return !before && !after;
    });
}

}  // namespace

double titleStartTime(double playhead, std::int64_t frameRate) {
    const double fps = frameRate < 1 ? 1.0 : static_cast<double>(frameRate);
    // Rounds to the nearest frame: 1.01 at 30 frames per second is frame 30.3, giving 1.0.
    const double start = std::round(playhead * fps) / fps;
    return start < 0 ? 0 : start;
}

CaptionStyle titleStyle(double x, double y) {
    CaptionStyle style;
    style.text = Text(kTitlePlaceholderText);
    style.size = 96;
    style.bottom = std::clamp(1 - y, 0.02, 0.98);
    style.positionX = std::clamp(x, 0.0, 1.0);
    style.alignment = Text("center");
    style.background = false;
    return style;
}

std::optional<std::int64_t> freeTitleTrack(const StudioProject& project, double start, double end) {
    std::optional<std::int64_t> top;
    // Looks at the whole project, not just the requested span, and ignores titles, so an existing
    // title does not push new ones higher.
    for (const TimelineClip& clip : project.clips)
        if (isPictureClip(project, clip) && !clip.isTitle.value_or(false)) top = std::max(top.value_or(clip.track), clip.track);
    const std::int64_t first = top ? std::min(*top + 1, kTitleTrackCount - 1) : 0;
    for (std::int64_t track = first; track < kTitleTrackCount; ++track)
        if (trackIsFree(project, track, start, end)) return track;
    // Nothing is free from the first choice upward, so lower tracks are accepted too, even beneath
    // pictures.
    for (std::int64_t track = 0; track < kTitleTrackCount; ++track)
        if (trackIsFree(project, track, start, end)) return track;
    return std::nullopt;
}

MediaAsset makeTitleAsset(const std::string& picturePath, std::int64_t canvasWidth, std::int64_t canvasHeight) {
    MediaAsset asset;
    asset.name = Text("문자");
    asset.path = picturePath;
    asset.kind = MediaKind::image;
    asset.width = canvasWidth;
    asset.height = canvasHeight;
    asset.duration = 0;
    asset.purpose = MediaAssetPurpose::captionRender;
    return asset;
}

TimelineClip makeTitleClip(const MediaAsset& asset, const CaptionStyle& style, std::int64_t track, double start) {
    TimelineClip clip;
    clip.assetID = asset.id;
    clip.name = Text(kTitlePlaceholderText);
    clip.track = track;
    clip.start = start;
    clip.sourceIn = 0;
    clip.duration = kTitleDuration;
    clip.caption = style;
    clip.isTitle = true;
    clip.mediaRole = TimelineMediaRole::video;
    return clip;
}

std::optional<Uuid> titleClipAt(const StudioProject& project, double time, double x, double y) {
    const double h = project.canvasHeight < 1 ? 1.0 : static_cast<double>(project.canvasHeight);
    std::vector<const TimelineClip*> candidates;
    for (const TimelineClip& clip : project.clips)
        if (clip.isTitle.value_or(false) && clip.caption && clip.start - kSpanTolerance <= time &&
            time < clip.start + clip.duration)
            candidates.push_back(&clip);
    // Higher tracks are tested first; titles on the same track keep their project order.
    std::ranges::stable_sort(candidates, [](const TimelineClip* a, const TimelineClip* b) { return a->track > b->track; });
    for (const TimelineClip* clip : candidates) {
        const CaptionStyle& caption = *clip->caption;
        const std::string& text = caption.text;
        const double lines = std::max<double>(1, static_cast<double>(std::ranges::count(text, '\n') + 1));
        const double cx = caption.positionX.value_or(0.5);
        const double base = 1 - caption.bottom;
        const double lineHeight = caption.size * h / 1080 / h;
        // The box reaches 0.3 to either side whatever the text's length, and grows upward with its
        // line breaks. For size 96, one line and bottom 0.1, y may run from about 0.754 to 0.93.
        if (std::abs(x - cx) < 0.3 && y <= base + 0.03 && y >= base - lineHeight * 1.3 * lines - 0.03) return clip->id;
    }
    return std::nullopt;
}

std::string titleRepaintFileName() { return "문자-" + Uuid::random().toString().substr(0, 8) + ".png"; }

}  // namespace kavri
