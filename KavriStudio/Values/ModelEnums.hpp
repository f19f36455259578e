#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

enum class Workspace { video, motion, image, raw, audio };
KAVRI_ENUM(Workspace, {Workspace::video, "video"}, {Workspace::motion, "motion"}, {Workspace::image, "image"},
           {Workspace::raw, "raw"}, {Workspace::audio, "audio"})

// The workspaces that edit the timeline of clips (video, motion, audio).
constexpr bool usesTimeline(Workspace w) { return w == Workspace::video || w == Workspace::motion || w == Workspace::audio; }
// The two picture-editing timeline workspaces.
constexpr bool editsVideo(Workspace w) { return w == Workspace::video || w == Workspace::motion; }

enum class MediaKind { image, raw, video, audio };
KAVRI_ENUM(MediaKind, {MediaKind::image, "image"}, {MediaKind::raw, "raw"}, {MediaKind::video, "video"},
           {MediaKind::audio, "audio"})

enum class TimelineMediaRole { video, audio };
KAVRI_ENUM(TimelineMediaRole, {TimelineMediaRole::video, "video"}, {TimelineMediaRole::audio, "audio"})

enum class MediaAssetPurpose { media, captionRender, textRender };
KAVRI_ENUM(MediaAssetPurpose, {MediaAssetPurpose::media, "media"},
           {MediaAssetPurpose::captionRender, "captionRender"}, {MediaAssetPurpose::textRender, "textRender"})

// Files the system rendered itself; an asset without a purpose counts as imported media.
constexpr bool isRendered(std::optional<MediaAssetPurpose> p) {
    return p == MediaAssetPurpose::captionRender || p == MediaAssetPurpose::textRender;
}

// How a photo layer is composited over what lies below it.
enum class BlendMode { normal, multiply, screen, overlay, softLight };
KAVRI_ENUM(BlendMode, {BlendMode::normal, "normal"}, {BlendMode::multiply, "multiply"}, {BlendMode::screen, "screen"},
           {BlendMode::overlay, "overlay"}, {BlendMode::softLight, "softLight"})

enum class LiquifyMode { push, expand, pinch };
KAVRI_ENUM(LiquifyMode, {LiquifyMode::push, "push"}, {LiquifyMode::expand, "expand"}, {LiquifyMode::pinch, "pinch"})

// One timeline track in memory (not stored in documents): a role and an index from 0.
struct TimelineTrackKey {
    TimelineMediaRole kind = TimelineMediaRole::video;
    std::int64_t index = 0;
    friend bool operator==(const TimelineTrackKey&, const TimelineTrackKey&) = default;
};

}  // namespace kavri

template <>
struct std::hash<kavri::TimelineTrackKey> {
    std::size_t operator()(const kavri::TimelineTrackKey& k) const noexcept {
        std::size_t h = std::hash<std::string_view>{}(toString(k.kind));
        return h ^ (std::hash<std::int64_t>{}(k.index) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
    }
};
