#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Model/StudioProject.hpp"

namespace kavri {

class StudioStore;

// A named canvas size offered by the sequence settings.
struct SequenceResolution {
    std::string name;
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const SequenceResolution&, const SequenceResolution&) = default;

    std::string title() const;  // "FHD · 1920 × 1080"
};

std::span<const SequenceResolution> sequenceResolutionPresets();

// The size, rate and output signal a sequence settings sheet edits.
struct SequenceSettingsDraft {
    std::int64_t width = 1920;
    std::int64_t height = 1080;
    std::int64_t frameRate = 30;
    VideoColorMode colorMode = VideoColorMode::rec709;
    friend bool operator==(const SequenceSettingsDraft&, const SequenceSettingsDraft&) = default;

    static SequenceSettingsDraft of(const StudioProject& project);
    // The first preset of the draft's size, if any.
    std::optional<SequenceResolution> matchingPreset() const;
};

// The project with the draft's size, rate and colour signal; nothing on the timeline moves. A
// project with photo layers keeps their canvas. Throws StudioError (bounds, project and timeline checks).
StudioProject applyingSequenceSettings(const StudioProject& project, const SequenceSettingsDraft& draft);

// Applies the draft made for project `projectID` as one undo step with its status text; throws
// StudioError when the window shows another project, is busy or has no timeline, or the draft is refused.
void applySequenceSettings(StudioStore& store, const SequenceSettingsDraft& draft, const Uuid& projectID);

// The even-rounded size of the topmost enabled picture at `time`, named "현재 영상", or none.
std::optional<SequenceResolution> currentVideoResolution(const StudioProject& project, double time);

inline constexpr const char* kSequenceBoundsMessage = "크기는 2–16384의 짝수, 프레임 속도는 1–120으로 입력해 주세요.";
inline constexpr const char* kSequenceNotApplicableMessage = "현재 시퀀스에 적용할 수 없습니다.";
inline constexpr const char* kCurrentVideoName = "현재 영상";

}  // namespace kavri
