#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

inline constexpr const char* kSubtitleTooLargeMessage = "자막 파일이 너무 큽니다.";
inline constexpr const char* kSubtitleTimeMessage = "자막 시간 형식이 올바르지 않습니다.";
inline constexpr const char* kSubtitleTextMessage = "빈 자막 또는 너무 긴 자막이 있습니다.";
inline constexpr const char* kSubtitleCountMessage = "한 번에 500개까지 가져올 수 있습니다.";
inline constexpr const char* kSubtitleMissingMessage = "SRT 또는 VTT 자막을 찾을 수 없습니다.";
inline constexpr std::size_t kMaxSubtitleBytes = 2'000'000;
inline constexpr std::size_t kMaxSubtitleCues = 500;

// One cue of an SRT or WebVTT subtitle file: seconds on the timeline and its text (lines joined
// by LF).
struct SubtitleCue {
    double start = 0;
    double end = 0;
    std::string text;

    friend bool operator==(const SubtitleCue&, const SubtitleCue&) = default;

    // Reads every cue of an SRT or WebVTT text, sorted by start (equal starts keep file order).
    // Only timing lines are looked for; headers, cue numbers, notes and cue settings are passed
    // over. A file is taken whole or not at all: throws StudioError with the Korean reason.
    static std::vector<SubtitleCue> parse(std::string_view text);
    // "hh:mm:ss,mmm", "mm:ss.mmm" and the like (either separator); none when unreadable.
    static std::optional<double> parseTime(std::string_view timestamp);
    // "hh:mm:ss,mmm" (SRT) or "hh:mm:ss.mmm" (WebVTT), at most 24:00:00.
    static std::string formatTime(double seconds, bool webVTT);
    // The text of a subtitle file holding the cues, numbered in start order.
    static std::string exportText(std::vector<SubtitleCue> cues, bool webVTT);
};

}  // namespace kavri
