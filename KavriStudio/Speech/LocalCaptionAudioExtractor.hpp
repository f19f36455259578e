#pragma once

// Turns the source range of one clip into the file the speech worker reads: "input.wav", 16 kHz,
// one channel, signed 16-bit little-endian PCM, exactly as many frames as the range lasts. Each
// decoded sample is placed at the frame its time gives; gaps are silence, overlaps and samples
// outside the range are dropped. The header is final from the start, and a failure while
// samples are written deletes the file.

#include <cstdint>
#include <filesystem>

#include "Model/MediaAsset.hpp"
#include "Model/TimelineClip.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Speech/LocalCaptionASRRecords.hpp"

namespace kavri {

struct LocalCaptionAudioExtractor {
    static constexpr int kSampleRate = 16000;
    static constexpr std::int64_t kMaximumFrames = 28'800'000;  // 30 minutes
    static constexpr std::uint64_t kSpaceReserve = 536'870'912;

    struct Source {
        std::filesystem::path url;          // the media file read
        LocalCaptionFileIdentity identity;  // taken before reading began
        std::int64_t frameCount = 0;
    };

    // Throws StudioError, PosixError, a media error, or dispatch::Cancelled.
    static Source extract(const MediaAsset& asset, const TimelineClip& clip, const std::filesystem::path& output,
                          const dispatch::CancellationToken& cancellation = {});
};

inline constexpr const char* kSpeechRangeMessage = "전사 구간은 0.1초–30분으로 설정하세요.";
inline constexpr const char* kSpeechNoSoundMessage = "선택한 원본 구간에서 음성을 찾을 수 없습니다.";
inline constexpr const char* kSpeechNoSpaceMessage = "자동 자막을 만들 저장 공간이 부족합니다.";
inline constexpr const char* kSpeechAudioFileMessage = "전사 오디오 파일을 만들 수 없습니다.";
inline constexpr const char* kSpeechAudioTimeoutMessage = "오디오 준비 시간이 초과되었습니다.";
inline constexpr const char* kSpeechAudioLengthMessage = "전사 오디오 길이가 올바르지 않습니다.";
inline constexpr const char* kSpeechSourceTimeMessage = "원본 오디오 시간이 올바르지 않습니다.";
inline constexpr const char* kSpeechSourceReadMessage = "원본 오디오를 읽을 수 없습니다.";
inline constexpr const char* kSpeechSourceChangedMessage = "원본 파일이 변경되었습니다. 다시 시작하세요.";

}  // namespace kavri
