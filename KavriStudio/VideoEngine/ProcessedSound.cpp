#include "VideoEngine/ProcessedSound.hpp"

#include <mutex>

#include "Platform/Foundation/Errors.hpp"

namespace kavri::videoengine {

std::shared_ptr<const ProcessedSoundLease> UnavailableProcessedSound::renderedSoundLease(
    const ProcessedSoundRequest& request, const dispatch::CancellationToken&) {
    throw StudioError(kProcessedSoundMessagePrefix + request.clipName);
}

namespace {

std::mutex defaultMutex;
std::shared_ptr<ProcessedSoundSource>& installedSource() {
    static std::shared_ptr<ProcessedSoundSource> source;
    return source;
}

}  // namespace

std::shared_ptr<ProcessedSoundSource> defaultProcessedSound() {
    std::lock_guard lock(defaultMutex);
    if (!installedSource()) return std::make_shared<UnavailableProcessedSound>();
    return installedSource();
}

void installDefaultProcessedSound(std::shared_ptr<ProcessedSoundSource> source) {
    std::lock_guard lock(defaultMutex);
    installedSource() = std::move(source);
}

}  // namespace kavri::videoengine
