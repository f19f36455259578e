#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {

enum class TimelineClipEdge { start, end };
enum class TimelineEditTimingPolicy { frames, independentAudioSeconds };

// What one interactive edit does to its clip: an edge edit (trim, ripple, roll) or a body edit
// (slip, slide, whose edge is unused).
struct TimelineEditOperation {
    enum class Kind { trim, ripple, roll, slip, slide };
    Kind kind = Kind::trim;
    TimelineClipEdge edge = TimelineClipEdge::start;

    static TimelineEditOperation trim(TimelineClipEdge e) { return {Kind::trim, e}; }
    static TimelineEditOperation ripple(TimelineClipEdge e) { return {Kind::ripple, e}; }
    static TimelineEditOperation roll(TimelineClipEdge e) { return {Kind::roll, e}; }
    static TimelineEditOperation slip() { return {Kind::slip, TimelineClipEdge::start}; }
    static TimelineEditOperation slide() { return {Kind::slide, TimelineClipEdge::start}; }
    friend bool operator==(const TimelineEditOperation&, const TimelineEditOperation&) = default;
};

struct TimelineEditResult {
    CowList<TimelineClip> clips;
    double playhead = 0;
};

struct TimelineTrackNeighbors {
    std::optional<TimelineClip> previous;
    std::optional<TimelineClip> next;
};

// One interactive edit of one clip, held as the project when the edit began. apply() computes
// every step from that base, with identifiers made at creation, so equal offsets give equal
// clips and identifiers, and a drag back to 0 gives the base clips. Throws StudioError.
class TimelineEditSession {
public:
    TimelineEditSession(StudioProject project, const Uuid& clipID, TimelineEditOperation operation, double playhead,
                        TimelineEditTimingPolicy timingPolicy);

    const StudioProject& project() const { return project_; }
    const Uuid& clipID() const { return clipID_; }
    TimelineEditOperation operation() const { return operation_; }
    double playhead() const { return playhead_; }
    TimelineEditTimingPolicy timingPolicy() const { return timingPolicy_; }
    const std::unordered_map<Uuid, Uuid>& splitIDs() const { return splitIDs_; }
    const std::unordered_map<Uuid, Uuid>& splitLinkIDs() const { return splitLinkIDs_; }
    const std::unordered_map<Uuid, std::pair<Uuid, Uuid>>& boundaryIDs() const { return boundaryIDs_; }

    // `offset` seconds, positive later on the timeline.
    TimelineEditResult apply(double offset) const;

    // The stretch [a, a + duration) of `clip`'s content placed at `start` (a < 0 extends the head).
    TimelineClip derivedClip(const TimelineClip& clip, const std::optional<Uuid>& id, double a, double duration,
                             double start) const;
    // The time the monitor shows while the edit is dragged.
    double previewTime(const CowList<TimelineClip>& clips, double fallback) const;

    bool usesIndependentAudioSeconds(const Uuid& clipID) const;
    // Frame mode when `fps` is given: whole frames within the range, widened by a millionth of a frame.
    static double quantizedDelta(double x, double lower, double upper, std::optional<int> fps);
    // (head, tail): timeline seconds the start may move earlier and the end later within the source.
    std::pair<double, double> sourceHandles(const TimelineClip& clip, double minimumLength) const;
    TimelineTrackNeighbors trackNeighbors(const TimelineClip& clip) const;


private:
    struct Step;
    struct MovedCopies;
    TimelineEditResult trimStep(Step& step) const;
    TimelineEditResult rippleStep(Step& step) const;
    TimelineEditResult rollStep(Step& step) const;
    TimelineEditResult slipStep(Step& step) const;
    TimelineEditResult slideStep(Step& step) const;
    // The base clips with the operation's changed clips put in place.
    TimelineEditResult withChanged(Step& step, std::vector<TimelineClip> changed) const;
    void followLinks(Step& step, CowList<TimelineClip>& clips) const;
    // `shifted`, when given, receives the positions of clips that only moved in time.
    CowList<TimelineClip> withPieces(const CowList<TimelineClip>& base, double cutA, double cutB, double shift,
                                     const std::unordered_set<Uuid>* excluded, double minimumPiece, bool removing,
                                     std::vector<std::size_t>* shifted) const;

    StudioProject project_;
    Uuid clipID_;
    TimelineEditOperation operation_;
    double playhead_ = 0;
    TimelineEditTimingPolicy timingPolicy_;
    std::unordered_map<Uuid, Uuid> splitIDs_;
    std::unordered_map<Uuid, Uuid> splitLinkIDs_;
    std::unordered_map<Uuid, std::pair<Uuid, Uuid>> boundaryIDs_;
    std::unordered_map<Uuid, std::size_t> indexByID_;
    std::exception_ptr baseFailure_;  // the base project's validation failure, found once
    std::optional<EditedClipsCheck> resultCheck_;  // made once the base is known to validate
    std::shared_ptr<MovedCopies> movedCopies_;     // copies of base clips that steps move in time
};

inline constexpr const char* kEditClipMissingMessage = "편집할 클립을 찾을 수 없습니다.";
inline constexpr const char* kEditNoSourceRangeMessage = "이 편집에 사용할 원본 여유 구간이 없습니다.";
inline constexpr const char* kEditNoSourceFramesMessage = "이 편집에 사용할 원본 여유 프레임이 없습니다.";
inline constexpr const char* kEditSourceMissingMessage = "클립 원본이 연결되지 않았습니다.";
inline constexpr const char* kEditSourceOverrunMessage = "원본 길이와 클립 범위를 확인한 뒤 다시 트림하세요.";
inline constexpr const char* kEditTrackOverlapMessage = "같은 트랙에서 겹친 클립을 분리한 뒤 가장자리를 편집하세요.";
inline constexpr const char* kEditLinkedRangeMessage = "연결된 클립의 편집 범위를 벗어납니다.";
inline constexpr const char* kRollNeedsTouchingMessage = "롤링 편집은 같은 트랙에서 맞닿은 두 클립의 경계에서 사용하세요.";
inline constexpr const char* kRippleLinkedEdgeMessage = "편집점이 다른 연결 클립은 연결을 해제한 뒤 트림하세요.";
inline constexpr const char* kSlipNeedsTimedMessage = "슬립은 시간 범위가 있는 영상·오디오 클립에 사용하세요.";
inline constexpr const char* kSlideNeedsNeighborsMessage = "슬라이드는 앞뒤로 맞닿은 클립이 모두 있을 때 사용하세요.";

}  // namespace kavri
