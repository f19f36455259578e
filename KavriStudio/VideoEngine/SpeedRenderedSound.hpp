#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "VideoEngine/ProcessedSound.hpp"

namespace kavri::videoengine {

// Where the sound of a clip played at another speed comes from: the clip's source interval,
// decoded to 48 kHz stereo, rendered by the speed render (pitch kept unless the clip turns that
// off) into a file of its own in `folder`. One render serves every request for the same interval,
// speed, length and file version while a lease on it lives; the last lease removes the file.
// Sound with audio effects is refused with the clip's name, as no effects render runs here.
// Requests may come from several threads at once.
class SpeedRenderedSound final : public ProcessedSoundSource {
public:
    explicit SpeedRenderedSound(std::filesystem::path folder);
    ~SpeedRenderedSound() override;

    std::shared_ptr<const ProcessedSoundLease> renderedSoundLease(const ProcessedSoundRequest& request,
                                                                  const dispatch::CancellationToken& token) override;

    // The renders of this run of the application, in a folder of its own under the caches folder
    // (removed with whatever is left in it when the last user lets go).
    static std::shared_ptr<SpeedRenderedSound> application();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace kavri::videoengine
