#pragma once

// Applies an edit plan to a copy of a project: every action in order, then the project checks
// and the overlap rule, so that a plan takes effect whole or not at all. Pure: the store commits
// the result (AIEditApplication.hpp).

#include <optional>

#include "AIEditing/AIEditPlan.hpp"
#include "Model/StudioProject.hpp"

namespace kavri::AIEditExecutor {

struct Result {
    StudioProject project;
    int actionCount = 0;  // actions that changed the clip list; 0 when the copy equals the input
};

Result apply(const std::string& message, const std::vector<AIEditAction>& actions, const StudioProject& project);
// One action on the working copy, in place; throws AIEditError (or the checks' StudioError).
void apply(const AIEditAction& action, StudioProject& project);

// The assisted-editing limits on top of the general project check.
void validate(const StudioProject& project);
// New or changed same-track overlaps between the project before and after a plan; an overlap
// that existed before may stay exactly as it was or disappear.
void checkOverlaps(const StudioProject& before, const StudioProject& after);

// The first clip with the id; throws when there is none.
std::size_t clipIndex(const Uuid& clipID, const StudioProject& project);

// What clip_adjust edits: the "AI 보정" node's adjustments of an enabled colour graph (neutral
// before the node exists), else the clip's own adjustments.
Adjustments targetAdjustments(const TimelineClip& clip);
// The dedicated correction node feeding the output alone, if the graph has one.
std::optional<std::size_t> correctionNodeIndex(const VideoColorGraph& graph);

// Frame snap: to the nearest frame of the project's rate, halves away from zero.
double snapped(double time, std::int64_t frameRate);

inline constexpr const char* kCorrectionNodeName = "AI 보정";

}  // namespace kavri::AIEditExecutor

namespace kavri {

inline constexpr const char* kAIEditWorkspaceMessage = "AI 타임라인 편집은 영상 편집 작업 공간에서 사용하세요.";
inline constexpr const char* kAIEditClipCountMessage = "클립 개수가 너무 많거나 ID가 중복되었습니다.";
inline constexpr const char* kAIEditClipTimeMessage = "클립 시간 또는 미디어 참조가 올바르지 않습니다.";
inline constexpr const char* kAIEditSourceRangePrefix = "클립의 원본 In과 길이가 미디어 범위를 벗어납니다: ";
inline constexpr const char* kAIEditTransformRangeMessage = "클립의 변형 또는 페이드가 유효한 범위를 벗어납니다.";
inline constexpr const char* kAIEditKeyframeValuesMessage = "클립 색보정 또는 키프레임 값이 올바르지 않습니다.";
inline constexpr const char* kAIEditOverlapMessage =
    "AI 편집 후 같은 트랙의 클립이 겹칩니다. 빈 구간이나 다른 트랙을 지정하세요.";
inline constexpr const char* kAIEditMissingClipMessage = "AI가 지정한 클립을 현재 프로젝트에서 찾을 수 없습니다.";
inline constexpr const char* kAIEditUnknownTransformMessage = "지원하지 않는 AI 변형 항목입니다.";
inline constexpr const char* kAIEditMissingMediaMessage = "클립의 원본 미디어가 없습니다.";
inline constexpr const char* kAIEditStillSourceInMessage = "정지 이미지의 원본 In은 0이어야 합니다.";
inline constexpr const char* kAIEditSplitFrameMessage = "분할 후 양쪽에 최소 한 프레임이 남아야 합니다.";
inline constexpr const char* kAIEditSplitFadeMessage =
    "페이드 진행 중인 구간은 AI로 분할할 수 없습니다. 페이드 바깥의 분할점을 지정하세요.";
inline constexpr const char* kAIEditMissingAssetMessage = "AI가 지정한 미디어를 현재 프로젝트에서 찾을 수 없습니다.";
inline constexpr const char* kAIEditStillDurationMessage = "정지 이미지에는 타임라인 길이를 지정해야 합니다.";
inline constexpr const char* kAIEditKeyframeTimeMessage = "키프레임 시간은 해당 클립 길이 안에 있어야 합니다.";
inline constexpr const char* kAIEditUnknownAdjustmentMessage = "지원하지 않는 AI 색보정 항목입니다.";
inline constexpr const char* kAIEditGraphOutputMessage = "색보정 노드 출력을 찾을 수 없습니다.";

}  // namespace kavri
