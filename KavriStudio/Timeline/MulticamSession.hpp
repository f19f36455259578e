#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// One source of a multicam edit: at common clock time t it shows its source time t + offset; only
// [lower, upper] of its source is usable.
struct MulticamAngle {
    MediaAsset asset;  // the project asset as it was when the angle was made
    double offset = 0;
    double lower = 0;
    double upper = 0;

    const Uuid& id() const { return asset.id; }
    friend bool operator==(const MulticamAngle&, const MulticamAngle&) = default;
};

// From `frame` on (a frame of the session's grid, counted from session time 0) the angle of
// `angleID` is shown, until the next cut.
struct MulticamCut {
    std::int64_t frame = 0;
    Uuid angleID;
    friend bool operator==(const MulticamCut&, const MulticamCut&) = default;
};

inline constexpr const char* kMulticamSessionMessage = "앵글 수, 원본 범위 또는 동기 오프셋을 확인하세요.";
inline constexpr const char* kMulticamCutsMessage = "앵글 전환 위치가 올바르지 않습니다.";
inline constexpr const char* kMulticamCarryOverMessage =
    "기존 컷이 선택한 앵글·범위를 벗어납니다. 범위를 복구하거나 컷을 지워 주세요.";
inline constexpr const char* kMulticamPlacementStaleMessage = "시퀀스나 원본이 변경되었습니다. 멀티캠을 다시 열어 주세요.";
inline constexpr const char* kMulticamPlacementTracksMessage = "멀티캠을 배치할 빈 영상·오디오 트랙을 선택하세요.";

// The edit of the multicam window, kept in memory only: two to four video angles, one fixed audio
// angle whose sound plays under every cut, the frame rate of the cut grid and the cuts.
//
// Session time s is common clock time commonStart() + s; the session lasts frameCount() frames.
//   audio   [----lower-offset ............................. upper-offset----]
//   angle 1      [----lower-offset .................... upper-offset--]
//   angle 2  [----lower-offset ............................... upper-offset]
//   common       |<-------------------- frameCount / frameRate ------->|
struct MulticamSession {
    std::vector<MulticamAngle> angles;  // in the window's order; the first shows before the first cut
    MulticamAngle audio;
    std::int64_t frameRate = 30;
    std::vector<MulticamCut> cuts;  // strictly increasing frames

    friend bool operator==(const MulticamSession&, const MulticamSession&) = default;

    double commonStart() const;
    double commonEnd() const;
    // floor((commonEnd - commonStart) × frameRate + 1e-6) when positive, finite and at most
    // 216,000; otherwise 0.
    std::int64_t frameCount() const;
    // frameCount / max(frameRate, 1) seconds.
    double duration() const;

    // Throws StudioError: angles, frame rate, ranges, offsets and length with kMulticamSessionMessage,
    // the cut list with kMulticamCutsMessage.
    void validate() const;
    // The cuts as played: a cut to the first angle at frame 0 leads unless the list starts there.
    std::vector<MulticamCut> effectiveCuts() const;
    // The angle shown at a session time (clamped into the session); none when the time is not
    // finite or the session has no frames.
    std::optional<Uuid> angleID(double time) const;
    // Switches to the angle at the frame of `time`; a switch to the angle already showing
    // disappears. Times outside the session and unknown angles change nothing. Throws the
    // validation's errors.
    void insertCut(const Uuid& angleID, double time);
    // Takes over the cuts of the session prepared before, rescaled to this frame rate; throws
    // kMulticamCarryOverMessage when one falls outside this session or names an angle it lacks.
    void carryOverCuts(const MulticamSession& previous);

    // The edit as timeline clips: one video clip per cut on `videoTrack`, each remembering every
    // angle (with the signatures given per asset) so its angle can be switched later, then one
    // audio clip of the fixed audio on `audioTrack`, from `insertionTime` snapped to the frame
    // grid. Throws kMulticamPlacementStaleMessage when the project no longer fits the session,
    // kMulticamPlacementTracksMessage when a track is out of range or occupied, and the
    // validation's errors; changes nothing.
    std::vector<TimelineClip> timelineClips(const StudioProject& project, std::int64_t videoTrack, std::int64_t audioTrack,
                                            const std::map<Uuid, MulticamFileSignature>& signatures,
                                            double insertionTime) const;
    // A 960 × 540 project that shows every angle at half size in its quadrant (1 top left, 2 top
    // right, 3 bottom left, 4 bottom right) over the fixed audio. Throws the validation's errors.
    StudioProject previewProject(const StudioProject& project) const;
    TimelineClip previewClip(const MulticamAngle& angle, std::size_t index) const;

    static constexpr std::int64_t kMostFrames = 216000;
    static constexpr double kMostSeconds = 1800;
    static constexpr std::size_t kMostCuts = 20000;
    static constexpr double kMostOffset = 120;
    static constexpr int kPreviewWidth = 960;
    static constexpr int kPreviewHeight = 540;
};

}  // namespace kavri
