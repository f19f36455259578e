#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Audio/ClipAudioSettings.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Text.hpp"

namespace kavri::videoengine {

inline constexpr const char* kProcessedSoundMessagePrefix = "배속·오디오 효과가 적용된 소리는 아직 재생할 수 없습니다: ";

// One processed render: the source interval of a file played at `rate` through `settings`, as
// 48 kHz stereo float holding `expectedFrames` frames from the interval's start.
struct ProcessedSoundRequest {
    std::string sourcePath;
    av::MediaTimeRange sourceRange;  // in the file's own media time
    ClipAudioSettings settings;
    double rate = 1;
    bool preservesPitch = true;
    std::int64_t expectedFrames = 0;
    Text clipName;  // for messages
    friend bool operator==(const ProcessedSoundRequest&, const ProcessedSoundRequest&) = default;
};

// A rendered file held open for as long as a prepared timeline plays it; releasing the last
// lease lets its renderer evict the file.
class ProcessedSoundLease {
public:
    virtual ~ProcessedSoundLease() = default;
    virtual const std::string& path() const = 0;
};

// Where processed sound comes from. Requests of one preparation arrive one after another.
class ProcessedSoundSource {
public:
    virtual ~ProcessedSoundSource() = default;
    // Throws StudioError (Korean) when the sound cannot be rendered, dispatch::Cancelled when cancelled.
    virtual std::shared_ptr<const ProcessedSoundLease> renderedSoundLease(const ProcessedSoundRequest& request,
                                                                          const dispatch::CancellationToken& token) = 0;
};

// What a build without the audio effects and speed renders has: every request is refused with
// the clip's name, so the timeline fails to prepare rather than play the sound unprocessed.
class UnavailableProcessedSound final : public ProcessedSoundSource {
public:
    std::shared_ptr<const ProcessedSoundLease> renderedSoundLease(const ProcessedSoundRequest& request,
                                                                  const dispatch::CancellationToken&) override;
};

}  // namespace kavri::videoengine
