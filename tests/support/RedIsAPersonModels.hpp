#pragma once
// A person segmentation network that sees a person wherever the picture is red, so that every
// matte is known, and a people mask to use it with.

#include <optional>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "Masks/LayerMask.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::testing {

// The network's answer is the red channel of its input (0…1).
inline OnnxGraph redIsAPersonGraph() {
    OnnxGraph g;
    g.inputs = {{"input", {1, 3, 256, 256}, {}}};
    g.outputs = {{"segmentation", {1, 1, 256, 256}, {}}};
    g.initializers = {{"w", {1, 3, 1, 1}, {1.0f, 0.0f, 0.0f}}};
    g.nodes = {{"Conv", {"input", "w"}, {"segmentation"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}}};
    return g;
}

// The application's person models replaced by that network for the life of the fixture.
struct RedIsAPersonModels {
    TemporaryFolder folder;
    RedIsAPersonModels() {
        writeStandInPeopleModels(folder.path(), redIsAPersonGraph());
        OwnAIInput::shared().useModelFolder(folder.path());
    }
    ~RedIsAPersonModels() { OwnAIInput::shared().useModelFolder(std::nullopt); }
    RedIsAPersonModels(const RedIsAPersonModels&) = delete;
    RedIsAPersonModels& operator=(const RedIsAPersonModels&) = delete;
};

// A visibility mask whose one component is the automatic people matte.
inline LayerMask peopleVisibilityMask() {
    MaskComponent people;
    people.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1};
    LayerMask mask;
    mask.effect = MaskEffect::visibility;
    mask.components = {people};
    return mask;
}

}  // namespace kavri::testing
