// Decodes arbitrary JSON text as the speech worker's answer and as the stored speech settings:
// a decoded answer must turn into cues (or be refused) for clips of several speeds without
// crashing, and every decoded record must survive a write and a second read unchanged.
#include <cstdint>
#include <string_view>

#include "Speech/LocalCaptionASRRecords.hpp"

#include "support/RecordRoundTrip.hpp"

namespace {

using namespace kavri;

void exercise(const Json& j) {
    if (auto v = fuzzing::decoded<LocalCaptionASRResult>(j)) {
        fuzzing::requireRoundTrip(*v);
        for (double rate : {0.5, 1.0, 2.0}) {
            TimelineClip clip;
            clip.start = 3;
            clip.duration = 20;
            clip.sourceIn = 1;
            clip.playbackRate = rate;
            try {
                for (const SubtitleCue& cue : v->subtitleCues(clip))
                    if (!(cue.start < cue.end) || cue.start < clip.start || cue.end > clip.start + clip.duration) std::abort();
            } catch (const UserFacingError&) {
            }
        }
    }
    if (auto v = fuzzing::decoded<LocalCaptionASRConfiguration>(j)) fuzzing::requireRoundTrip(*v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json j;
    try {
        j = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), 16);
    } catch (const std::exception&) {
        return 0;
    }
    exercise(j);
    return 0;
}
