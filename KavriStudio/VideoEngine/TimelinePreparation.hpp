#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Platform/AV/AudioMix.hpp"
#include "Platform/AV/Composition.hpp"
#include "Platform/AV/VideoComposition.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "VideoEngine/OfflineClip.hpp"
#include "VideoEngine/ProcessedSound.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"

namespace kavri::videoengine {

inline constexpr const char* kMissingAssetMessagePrefix = "클립의 원본 미디어를 찾을 수 없습니다: ";
inline constexpr const char* kMissingFileMessagePrefix = "원본 파일이 이동되었거나 없습니다: ";
inline constexpr const char* kTrimBeyondSourceMessagePrefix = "클립의 트림 범위가 원본 길이를 벗어납니다: ";
inline constexpr const char* kUnreadableVideoMessagePrefix = "영상 트랙을 읽을 수 없습니다: ";
inline constexpr const char* kUnreadableSoundMessagePrefix = "오디오 트랙을 읽을 수 없습니다: ";
inline constexpr const char* kUnreadableStillMessagePrefix = "사진 파일을 읽을 수 없습니다: ";
inline constexpr const char* kStillTrackMessage = "사진 타임라인을 준비할 수 없습니다.";
inline constexpr const char* kAutomaticMaskOnAdjustmentMessage = "자동 윤곽 마스크는 원본 영상 클립에 적용해 주세요.";
inline constexpr const char* kAutomaticMaskOnPhotoMessage = "사진은 이미지 편집의 피사체 마스크를 사용해 주세요.";
inline constexpr const char* kAdjustmentTrackMessage = "조정 레이어의 시간 트랙을 준비할 수 없습니다.";
inline constexpr const char* kVideoGapMessage = "영상의 빈 구간을 준비할 수 없습니다.";
inline constexpr const char* kProcessedIntervalMessage = "오디오 처리 시간 범위가 올바르지 않습니다.";
inline constexpr const char* kUnreadableProcessedSoundMessagePrefix = "오디오 효과를 읽을 수 없습니다: ";
inline constexpr const char* kProcessedSliceMessagePrefix = "오디오 처리 구간을 읽을 수 없습니다: ";
// Between an offline clip's message and the reader's own reason for it.
inline constexpr const char* kOfflineCauseSeparator = " · ";

// One placed piece of a clip's sound, for the level meters: its composition track and where it
// plays on the timeline (seconds).
struct TimelineAudioMeterTrack {
    av::TrackID trackID = av::kInvalidTrackID;
    Uuid clipID;
    int lane = 0;
    Text name;
    double start = 0;
    double end = 0;
    friend bool operator==(const TimelineAudioMeterTrack&, const TimelineAudioMeterTrack&) = default;
};

// A timeline made playable: the composition of its picture and sound, the video composition that
// asks the timeline compositor for every frame (absent without picture layers), the mix, the meter
// tracks, and the leases on processed sound files it plays (held as long as the result is).
struct PreparedTimeline {
    std::shared_ptr<av::Composition> composition;
    std::optional<av::VideoComposition> videoComposition;
    av::AudioMix audioMix;
    std::vector<VideoRenderLayer> layers;
    std::vector<TimelineAudioMeterTrack> meterTracks;
    std::vector<std::shared_ptr<const ProcessedSoundLease>> audioCacheLeases;
    // Why automatic masks render empty (the person model is missing or damaged), for the status.
    std::optional<std::string> automaticMaskNotice;
    // The assets whose files could not serve a clip, in the order of their first such clip by
    // start, and those clips with their reasons (only with MissingMediaFiles::leftOut).
    std::vector<Uuid> offlineAssetIDs;
    std::vector<OfflineClip> offlineClips;
};

// What a preparation does with a clip whose media file is missing or cannot serve it (does not
// probe, lacks the clip's track, is shorter than the clip's source range): an export refuses the
// whole timeline with that failure's message; a preview leaves the clip out (no picture, no
// sound), so that every other clip still plays, and names it in `offlineClips` with the message
// and the reader's own reason.
enum class MissingMediaFiles : std::uint8_t { refused, leftOut };

// Validates the project and prepares it: one composition track per clip picture (movie source
// ranges, or a blank carrier stretch for photos, titles and adjustment layers) and per clip sound
// with its volume envelope, a blank video track where movie picture leaves gaps, a silent pad
// to the end, and render instructions cut at every clip and picture boundary. Media are opened
// only through the AV probe. Sound at another speed or with audio effects plays a 48 kHz render of
// `processedSound` (refused when absent), placed on whole samples. Throws StudioError (Korean) or
// dispatch::Cancelled.
PreparedTimeline prepare(const StudioProject& project, const dispatch::CancellationToken& token = {},
                         std::shared_ptr<ProcessedSoundSource> processedSound = nullptr,
                         MissingMediaFiles missing = MissingMediaFiles::refused);

}  // namespace kavri::videoengine
