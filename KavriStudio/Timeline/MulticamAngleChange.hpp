#pragma once

#include <cstdint>

#include "Model/StudioProject.hpp"

namespace kavri {

// What the clip menu saw when it offered a placed multicam cut's angles: the window's document,
// its mutation revision, the workspace and the clip. The angle change refuses when any of them no
// longer holds, so one request serves one state of the document only.
struct MulticamAngleChangeRequest {
    Uuid documentSession;
    std::uint64_t revision = 0;
    Workspace workspace = Workspace::video;
    TimelineClip clip;

    friend bool operator==(const MulticamAngleChangeRequest&, const MulticamAngleChangeRequest&) = default;
};

// Refusals of the switched clip.
inline constexpr const char* kMulticamAngleSourceMessage = "앵글 원본이 변경되었거나 없습니다.";
inline constexpr const char* kMulticamAngleDependentsMessage = "추적·선택 마스크를 제거한 뒤 앵글을 변경하세요.";
inline constexpr const char* kMulticamAngleRangeMessage = "이 컷을 채울 앵글 원본 범위가 부족합니다.";
inline constexpr const char* kMulticamAngleTimingMessage = "앵글 시간 정보가 올바르지 않습니다.";
// Refusals of the store's angle change.
inline constexpr const char* kMulticamAngleRequestStaleMessage = "클립이 변경되었습니다. 앵글 메뉴를 다시 여세요.";
inline constexpr const char* kMulticamAngleNoSignatureMessage = "앵글 원본 확인 정보가 없습니다. 멀티캠을 다시 만드세요.";
inline constexpr const char* kMulticamAngleSourceChangedMessage = "앵글 원본이 변경되었습니다. 다시 동기화하세요.";

// The clip switched to the angle of `angleAssetID` of its multicam reference. The cut keeps its
// place and length; its source-in moves by the difference of the two angles' sync offsets, and the
// effect clock and mask time are shifted back by what sourceIn moved, so they stay in place.
//   common clock:   ...|==== cut ====|...
//   current angle:     s               (offset o1: source = clock + o1)
//   target angle:      g = s - o1 + o2 (offset o2)
// The clip's own angle returns it unchanged once the reference and both assets check out.
// Throws StudioError with one of the refusals above.
TimelineClip changingMulticamAngle(const TimelineClip& clip, const Uuid& angleAssetID, const StudioProject& project);

}  // namespace kavri
