// Decodes arbitrary JSON text as each clip and project record of the audio, caption, multicam,
// carousel, colour recipe and processing range areas; a decoded record must validate without
// crashing and survive a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Audio/ClipAudioAutomation.hpp"
#include "Audio/ClipAudioSettings.hpp"
#include "Audio/VolumeCurve.hpp"
#include "Captions/CaptionStyle.hpp"
#include "Carousel/CarouselDocument.hpp"
#include "LocalAI/OwnColorRecipe.hpp"
#include "Model/AudioProcessingRange.hpp"
#include "Multicam/MulticamClipReference.hpp"

#include "support/RecordRoundTrip.hpp"

namespace {

using namespace kavri;

// CarouselDocument's validate is called with a vector of these, so it must be able to read this
// local type. Only id comes from the decoded document; kind and path keep their defaults, so each
// listed photo is offered as an image.
struct PhotoAsset {
    Uuid id;
    MediaKind kind = MediaKind::image;
    std::string path = "photo.jpg";
};

// The clip shape handed to MulticamClipReference's isValid. Its defaults describe a video clip
// with no adjustment layer flag and no caption, leaving assetID as the one member set per input.
struct MulticamClip {
    Uuid assetID;
    std::optional<TimelineMediaRole> mediaRole = TimelineMediaRole::video;
    std::optional<bool> isAdjustmentLayer;
    std::optional<CaptionStyle> caption;
};

using fuzzing::decoded;
using fuzzing::requireRoundTrip;


// Runs f and swallows the two refusal types. Any other exception passes through and ends the run
// as a finding. A refusal also ends f at that point, so later calls in the same lambda are
// skipped.
template <class F>
void ignoringRefusals(F f) {
    try {
        f();
    } catch (const StudioError&) {
    } catch (const UserFacingError&) {
    }
}

// Each branch tries the same JSON independently, so one input may exercise several record types.
void exercise(const Json& j) {
    if (auto v = decoded<ClipAudioSettings>(j)) {
        ignoringRefusals([&] { v->validate(); });
        (void)v->isNeutral();
        requireRoundTrip(*v);
    }
    if (auto v = decoded<ClipAudioAutomation>(j)) {
        requireRoundTrip(*v);
        // The curve is built only when validate accepts the automation for 60, the same value the
        // curve clip gets as its first field.
        ignoringRefusals([&] {
            v->validate(60);
            effectiveVolumeCurve(VolumeCurveClip{60, 1, 1, 1, *v}, 0.0001);
        });
    }
    if (auto v = decoded<CaptionStyle>(j)) {
        requireRoundTrip(*v);
        ignoringRefusals([&] { v->validate(true); });
    }
    if (auto v = decoded<CaptionAppearance>(j)) ignoringRefusals([&] { v->validate(); });
    if (auto v = decoded<MulticamClipReference>(j)) {
        requireRoundTrip(*v);
        // front() on an empty vector is undefined, so a reference without angles is not checked
        // further. Otherwise the clip borrows the first angle's asset, so the two agree on the ID.
        if (!v->angles.empty()) {
            MulticamClip clip;
            clip.assetID = v->angles.front().assetID;
            (void)v->isValid(clip);
        }
    }
    if (auto v = decoded<CarouselDocument>(j)) {
        requireRoundTrip(*v);
        std::vector<PhotoAsset> assets;
        // The asset list is built from the document's own IDs, so validation is not refused merely
        // because a photo is absent from it.
        for (const Uuid& id : v->photoAssetIDs()) assets.push_back({id});
        ignoringRefusals([&] { v->validate(assets); });
    }
    if (auto v = decoded<OwnColorRecipe>(j)) requireRoundTrip(*v);
    if (auto v = decoded<AudioProcessingRange>(j)) (void)v->isValid();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json j;
    try {
        j = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), 64);
    } catch (const std::exception&) {
        return 0;
    }
    exercise(j);
    return 0;
}
