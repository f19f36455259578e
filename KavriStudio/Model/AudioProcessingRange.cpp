#include "Model/AudioProcessingRange.hpp"

#include <cmath>

namespace kavri {

bool AudioProcessingRange::isValid() const {
    return std::isfinite(sourceIn) && sourceIn >= 0 && std::isfinite(sourceDuration) && sourceDuration > 0 &&
           sourceDuration <= kAudioProcessingMaxSeconds && std::isfinite(sourceIn + sourceDuration);
}

void AudioProcessingRange::validate() const {
    if (!isValid()) throw StudioError(kAudioProcessingRangeMessage);
}

void to_json(Json& j, const AudioProcessingRange& v) {
    j = Json::object();
    json::put(j, "assetID", v.assetID);
    json::put(j, "sourceIn", v.sourceIn);
    json::put(j, "sourceDuration", v.sourceDuration);
}

void from_json(const Json& j, AudioProcessingRange& v) {
    json::requireObject(j);
    v.assetID = json::required<Uuid>(j, "assetID");
    v.sourceIn = json::required<double>(j, "sourceIn");
    v.sourceDuration = json::required<double>(j, "sourceDuration");
}

}  // namespace kavri
