#pragma once

// What an edit request tells the model besides the user's words: a summary of the project (with
// names replaced by numbers unless the user allows them) and the fixed instruction texts.

#include <optional>
#include <string>

#include "Model/StudioProject.hpp"

namespace kavri {

// The project summary as compact JSON with sorted keys; at most 500 clips and 500 media, at most
// 200,000 bytes, every number finite.
std::string projectContext(const StudioProject& project, const std::optional<Uuid>& selectedClip,
                           bool includeMediaNames, double playhead);

Json mediaSummary(std::size_t index, const MediaAsset& asset, bool includeMediaNames);
Json clipSummary(std::size_t index, const TimelineClip& clip, bool includeMediaNames);
Json colorNodeSummary(std::size_t index, const VideoColorNode& node, bool includeMediaNames);

// The system instructions of every edit request.
extern const char* const editPlanSystemPrompt;
// Put before the envelope of an image request.
extern const char* const imageRequestPreamble;

inline constexpr const char* kAIContextItemLimitMessage =
    "현재 AI 편집은 미디어와 클립 각각 500개 이하인 프로젝트를 지원합니다.";
inline constexpr const char* kAIContextNumbersMessage =
    "AI에 보낼 프로젝트 수치가 올바르지 않습니다. 재생 위치와 클립 설정을 확인하세요.";
inline constexpr const char* kAIContextTooLargeMessage = "현재 프로젝트의 AI 문맥이 너무 큽니다. 작은 시퀀스로 나누세요.";

}  // namespace kavri
