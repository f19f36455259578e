/*
 * Refuses each request by throwing the fixed message prefix followed by the clip's name, without
 * looking at the token.
 */
#include "VideoEngine/ProcessedSound.hpp"

#include "Platform/Foundation/Errors.hpp"

namespace kavri::videoengine {

std::shared_ptr<const ProcessedSoundLease> UnavailableProcessedSound::renderedSoundLease(
    const ProcessedSoundRequest& request, const dispatch::CancellationToken&) {
    throw StudioError(kProcessedSoundMessagePrefix + request.clipName);
}

}  // namespace kavri::videoengine
