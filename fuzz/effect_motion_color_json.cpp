// Decodes arbitrary JSON text as the effect, motion and advanced colour records of clips and
// layers; a decoded record must evaluate and validate without crashing and survive a write and a
// second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Color/AdvancedColorSettings.hpp"
#include "Effects/EditorEffect.hpp"
#include "Motion/ClipQuickMotion.hpp"
#include "Motion/MotionKeyframe.hpp"
#include "Motion/MotionValue.hpp"

#include "support/RecordRoundTrip.hpp"

namespace {

using namespace kavri;

using fuzzing::decoded;
using fuzzing::requireRoundTrip;


// Round trips come first in each branch, on the record exactly as decoded; the calls that change
// or evaluate it follow.
void exercise(const Json& j) {
    if (auto v = decoded<EditorEffect>(j)) {
        requireRoundTrip(*v);
        (void)v->isValid();
        // Writes every parameter's current value back through its own row ID, covering the getter
        // and setter for each row this kind has. The list check after it gets the same effect
        // twice, so it meets a repeated record.
        for (const auto& row : parameters(v->kind)) v->setValue(v->value(row.id), row.id);
        (void)EditorEffect::isValidList(std::vector<EditorEffect>{*v, *v});
    }
    if (auto v = decoded<std::vector<MotionKeyframe>>(j)) {
        requireRoundTrip(*v);
        // The times include a negative one, zero and several later ones, and run against whatever
        // keyframes were decoded, including an empty list.
        for (double t : {-1.0, 0.0, 0.5, 1.0, 2.5}) (void)evaluateKeyframes(*v, t);
        (void)trimmedKeyframes(*v, std::nullopt, 0.25, 1.75);
        (void)keyframesInsertingKeyframe(*v, 2, MotionValue{}, 0.75, Uuid::random());
    }
    if (auto v = decoded<ClipQuickMotion>(j)) {
        requireRoundTrip(*v);
        // The last sample has t equal to the second argument, 4, so the end point is covered as
        // well as the start.
        for (double t : {0.0, 0.3, 1.0, 4.0}) (void)v->sample(t, 4);
        (void)v->maximumScale();
        // Both calls may refuse with StudioError. If split refuses, setting is not reached for
        // this input.
        try {
            (void)v->split(0.5, 2, 4);
            (void)v->setting(std::nullopt, MotionPresetPhase::exit, 4);
        } catch (const StudioError&) {
        }
    }
    if (auto v = decoded<AdvancedColorSettings>(j)) {
        requireRoundTrip(*v);
        (void)v->isValid();
        (void)v->isNeutral();
    }
    if (auto v = decoded<MotionTimingCurve>(j)) {
        requireRoundTrip(*v);
        (void)v->progress(0.4);
        (void)v->subcurve(0.1, 0.9);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json j;
    try {
        j = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), 64);
    } catch (const std::exception&) {
        return 0;
    }
    // Called outside the try above, so an exception that exercise does not catch itself reaches
    // libFuzzer and counts as a crash.
    exercise(j);
    return 0;
}
