#pragma once

// The edit plan a cloud model answers an assisted-editing request with: a short explanation and
// at most 64 ordered actions on the clips of the video timeline. Everything read from a reply is
// checked here before the executor sees it; the executor checks again against the project.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// Every refusal of a plan: the Korean message is shown to the user unchanged.
class AIEditError : public StudioError {
public:
    using StudioError::StudioError;
};

struct AIEditAction {
    // Times are seconds: sourceIn in the media, start, duration and split time on the timeline,
    // keyframe time from the clip's own start; x and y output pixels, y downwards; tracks 0…15.
    struct ClipAdjust { Uuid clipID; std::map<std::string, double> values; bool operator==(const ClipAdjust&) const = default; };
    struct ClipTransform { Uuid clipID; std::map<std::string, double> values; bool operator==(const ClipTransform&) const = default; };
    struct Trim { Uuid clipID; double sourceIn = 0; double duration = 0; bool operator==(const Trim&) const = default; };
    struct Move { Uuid clipID; double start = 0; std::int64_t track = 0; bool operator==(const Move&) const = default; };
    struct Split { Uuid clipID; double time = 0; bool operator==(const Split&) const = default; };
    struct AddMedia {
        Uuid assetID;
        double start = 0;
        std::int64_t track = 0;
        std::optional<double> duration;
        bool operator==(const AddMedia&) const = default;
    };
    struct Keyframe {
        Uuid clipID;
        double time = 0;
        double x = 0, y = 0, scale = 1, opacity = 1;
        bool operator==(const Keyframe&) const = default;
    };
    using Payload = std::variant<ClipAdjust, ClipTransform, Trim, Move, Split, AddMedia, Keyframe>;

    Payload payload;

    // The JSON "type" of the action ("clip_adjust", "trim", …).
    std::string_view typeName() const;
    // The value checks a single action can make; throws AIEditError.
    void validate() const;

    // The names clip_adjust and clip_transform may set, with their closed ranges.
    struct Range { double lowest; double highest; };
    static const std::map<std::string, Range>& adjustmentRanges();
    static const std::map<std::string, Range>& transformRanges();

    friend bool operator==(const AIEditAction&, const AIEditAction&) = default;
};

struct AIEditPlan {
    std::string message;  // at most 4,000 user-perceived characters
    std::vector<AIEditAction> actions;  // at most 64, in execution order

    // The plan in a model's reply: at most 131,072 UTF-8 bytes, optionally in one code fence.
    static AIEditPlan parse(std::string_view reply);
    // The plan limits, then every action's own checks in order.
    static void validate(const std::string& message, const std::vector<AIEditAction>& actions);

    friend bool operator==(const AIEditPlan&, const AIEditPlan&) = default;
};

// Decoding throws AIEditError; encoding writes "type" and the payload keys.
AIEditPlan decodeAIEditPlan(const Json& object);
AIEditAction decodeAIEditAction(const Json& object);
Json encodeAIEditPlan(const AIEditPlan& plan);
Json encodeAIEditAction(const AIEditAction& action);

// The check that an object holds every required key and no key outside required and optional.
void checkAIEditKeys(const std::vector<std::string_view>& required, const std::vector<std::string_view>& optional,
                     const Json& object);

inline constexpr std::size_t kAIEditReplyByteLimit = 131'072;
inline constexpr std::size_t kAIEditMessageLimit = 4'000;
inline constexpr std::size_t kAIEditActionLimit = 64;

inline constexpr const char* kAIEditReplyTooLargeMessage = "AI 편집 응답이 너무 큽니다.";
inline constexpr const char* kAIEditFormatMessage = "AI 편집 응답의 JSON 형식 또는 필수 항목이 올바르지 않습니다.";
inline constexpr const char* kAIEditKeysMessage = "AI 편집 명령에 누락되거나 알 수 없는 항목이 있습니다.";
inline constexpr const char* kAIEditUnknownTypeMessage = "지원하지 않는 AI 편집 명령입니다.";
inline constexpr const char* kAIEditTimeMessage = "AI 명령의 시간 범위가 올바르지 않습니다.";
inline constexpr const char* kAIEditTrackMessage = "AI 편집 트랙은 0...15여야 합니다.";
inline constexpr const char* kAIEditValuesMessage = "AI 조정값의 이름 또는 수치 범위가 올바르지 않습니다.";
inline constexpr const char* kAIEditLimitsMessage = "AI 편집 응답은 설명 4,000자, 명령 64개 이하여야 합니다.";

}  // namespace kavri
